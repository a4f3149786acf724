// library: sceneport_nscr
#include "import/nscr/quoting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    for (const auto& c : cases) EXPECT_EQ(nscr::unquote(c.input), c.expected) << c.input;
}

TEST(Quoting, Quote) {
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
