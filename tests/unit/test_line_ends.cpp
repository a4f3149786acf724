// library: sceneport_common
#include "common/line_ends.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace {

TEST(LineEnds, CountsLfLoneCrAndCrLfOnceEach) {
    struct Case {
        std::string_view text;
        std::size_t lineEnds;
    };
    const Case cases[] = {
        {"", 0},
        {"no line end", 0},
        {"a\nb", 1},
        {"a\rb", 1},
        {"a\r\nb", 1},
        {"\n\n", 2},
        {"\r\r", 2},
        {"\r\n\r\n", 2},
        {"\n\r", 2},
        {"a\r", 1},
        {"\r\n\r\r\n\n", 4},
        {" \t\r\n \t\n", 2},
    };
    for (const auto& [text, lineEnds] : cases) EXPECT_EQ(common::countLineEnds(text), lineEnds) << text;
}

// A range is judged against the whole text: the CR of a CR LF that the range
// cuts in two belongs to the LF after the range.
TEST(LineEnds, CountsARangeByTheWholeText) {
    struct Case {
        std::string_view text;
        std::size_t from;
        std::size_t to;
        std::size_t lineEnds;
    };
    const Case cases[] = {
        {"a\r\nb", 0, 2, 0},
        {"a\r\nb", 0, 3, 1},
        {"a\r\nb", 2, 4, 1},
        {"a\rb", 0, 2, 1},
        {"a\nb\nc\n", 2, 4, 1},
        {"a\nb\nc\n", 2, 2, 0},
    };
    for (const auto& [text, from, to, lineEnds] : cases)
        EXPECT_EQ(common::countLineEnds(text, from, to), lineEnds) << text << " [" << from << ", " << to << ")";
}

}  // namespace
