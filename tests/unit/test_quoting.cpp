// library: sceneport_nscr
#include "import/nscr/quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Checks taking off and putting on one surrounding pair of double quotes, from tables that pair an
// input with its expected text.
struct TextCase {
    std::string input;
    std::string expected;
};

TEST(Quoting, Unquote) {
    const TextCase cases[] = {
        {"\"abc\"", "abc"},
        {"\"\"", ""},
        {"\"", "\""},
        {"", ""},
        {"\"abc", "\"abc"},
        {"abc\"", "abc\""},
        {"a\"b\"c", "a\"b\"c"},
        {"\"\"abc\"\"", "\"abc\""},  // only one pair goes
        {"\"a\"b\"", "a\"b"},
        {"\"あ\"", "あ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nscr::unquote(c.input), c.expected) << c.input;
        // The view form takes off the same quotes and views the text itself.
        const std::string_view view = nscr::unquoted(c.input);
        EXPECT_EQ(view, c.expected) << c.input;
        // The view has to lie inside the input's own buffer; a view of a temporary copy could
        // compare equal and still fail here.
        EXPECT_TRUE(view.data() >= c.input.data() && view.data() + view.size() <= c.input.data() + c.input.size())
            << c.input;
    }
}

TEST(Quoting, Quote) {
    // Text already inside a pair stays as it is, but a single quote mark is no pair, so it comes
    // out as three.
    const TextCase cases[] = {
        {"abc", "\"abc\""},
        {"\"abc\"", "\"abc\""},
        {"", "\"\""},
        {"\"", "\"\"\""},
        {"\"\"", "\"\""},
        {"\"abc", "\"\"abc\""},
        {"abc\"", "\"abc\"\""},
        {"あ", "\"あ\""},
    };
    for (const auto& c : cases) EXPECT_EQ(nscr::quote(c.input), c.expected) << c.input;
}

}  // namespace
