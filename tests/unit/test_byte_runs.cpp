// library: sceneport_common
#include "common/byte_runs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(ByteRuns, HighByteRunEndsAtTheFirstByteBelow0x80) {
    struct Case {
        std::string_view text;
        std::size_t from;
        std::size_t end;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"a", 0, 0},                                     // no run at all
        {"\x82", 0, 1},                                  // a run to the end
        {"\x82\xa0" "a", 0, 2},
        {"a\x82\xa0" "b", 1, 3},                         // from inside the text
        {"\x82\xa0\x82\xa0\x82\xa0\x82" "a", 0, 7},       // the last byte of a word ends it
        {"\x82\xa0\x82\xa0\x82\xa0\x82\xa0" "a", 0, 8},   // a whole word, then the byte after it
        {"\x82\xa0\x82\xa0\x82\xa0\x82\xa0", 0, 8},       // a whole word and the text's end
        {"\x82\x7f\x82\xa0\x82\xa0\x82\xa0\x82", 0, 1},   // a byte below 0x80 early in a word
        {"\xff\xff\xff\xff\xff\xff\xff\xff\xff" "a", 0, 9},  // past a word, in the tail
    };
    for (const auto& [text, from, end] : cases)
        EXPECT_EQ(common::highByteRunEnd(text, from), end) << testing::PrintToString(std::string(text));
}

TEST(ByteRuns, AsciiRunEndsAtTheFirstByteOf0x80OrAbove) {
    struct Case {
        std::string_view text;
        std::size_t from;
        std::size_t end;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"\x82\xa0", 0, 0},                   // no run at all
        {"a", 0, 1},                          // a run to the end
        {"ab\x82", 0, 2},
        {"\x82" "ab\x82", 1, 3},               // from inside the text
        {"abcdefg\x82", 0, 7},                // the last byte of a word ends it
        {"abcdefgh\x82", 0, 8},               // a whole word, then the byte after it
        {"abcdefgh", 0, 8},                   // a whole word and the text's end
        {std::string_view("\0\x7f\x01\n\t\r ~z", 9), 0, 9},  // every byte below 0x80 is ASCII
        {"a\xff" "cdefghijk", 0, 1},           // a high byte early in a word
        {"abcdefghi\x80", 0, 9},              // past a word, in the tail
    };
    for (const auto& [text, from, end] : cases)
        EXPECT_EQ(common::asciiRunEnd(text, from), end) << testing::PrintToString(std::string(text));
}

// Every length of run, from every start within a word, ended by every kind
// of byte below 0x80 or by the text's end: the run ends where it was built
// to. Each text is held in storage of its exact size, so that a read past
// its end is caught under the address sanitizer.
TEST(ByteRuns, EveryRunLengthFromEveryStart) {
    for (std::size_t start = 0; start < 9; ++start) {
        for (std::size_t length = 0; length < 26; ++length) {
            for (const char ender : {'\0', 'a', '\x7f', '\n'}) {
                for (const bool ended : {true, false}) {
                    std::vector<char> text(start, 'x');
                    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(0x80 + (i * 37) % 128));
                    if (ended) {
                        text.push_back(ender);
                        text.push_back('\x82');  // high bytes after the end of the run stay out of it
                    }
                    const std::string_view view(text.data(), text.size());
                    EXPECT_EQ(common::highByteRunEnd(view, start), start + length)
                        << "start " << start << ", length " << length << ", ended " << ended;
                }
            }
        }
    }
}

// The search for one byte: the first of it, within the bound, found in a
// word or in the tail, with bytes one bit away from it and bytes around
// which a borrow between bytes would show a false match.
TEST(ByteRuns, FindByteBeforeFindsTheFirstWithinItsBound) {
    struct Case {
        std::string_view text;
        std::size_t from;
        std::size_t end;
        char c;
        std::size_t found;
    };
    const Case cases[] = {
        {"", 0, 0, '"', 0},
        {"abc", 0, 3, '"', 3},                            // none: the bound
        {"\"", 0, 1, '"', 0},
        {"ab\"cd\"", 0, 6, '"', 2},                       // the first of two
        {"abcdefg\"", 0, 8, '"', 7},                      // the last byte of a word
        {"abcdefgh\"", 0, 9, '"', 8},                     // the byte after a whole word
        {"\"bcdefghijklmnop\"", 1, 17, '"', 16},          // from inside, past two words
        {"#!#!#!#!#!\xa2\xa2\"", 0, 13, '"', 12},         // one bit away ('#', '!', 0xa2)
        {"abcd\"fgh", 0, 4, '"', 4},                       // a c past the bound is not found
        {std::string_view("\x01\x02\x00\x01\x02\x00\x01\x00\x02", 9), 0, 9, '\x02', 1},
        {std::string_view("\x02\x00\x00\x00\x00\x00\x00\x01\x01", 9), 1, 9, '\x01', 7},
        {"\xff\xff\xff\xff\xff\xff\xff\xfe\xff", 0, 9, '\xfe', 7},
    };
    for (const auto& [text, from, end, c, found] : cases) {
        // In storage of its exact size, so that a read past it is caught
        // under the address sanitizer.
        const std::vector<char> exact(text.begin(), text.end());
        EXPECT_EQ(common::findByteBefore({exact.data(), exact.size()}, from, end, c), found)
            << testing::PrintToString(std::string(text));
    }
}

}  // namespace
