// library: sceneport_talebook
#include "talebook/markup_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace talebook {
namespace {

// The expected value is an offset from the beginning of the text, even when the search starts
// later: in "<bc<efghij" from offset 1 the answer is 3, not 2.
struct FindCase {
    const char* name;
    std::string text;
    std::size_t from;
    char wanted;
    std::size_t expected;
};

// GoogleTest finds this through the argument's namespace and prints the case's name instead of a
// dump of its bytes.
void PrintTo(const FindCase& c, std::ostream* out) { *out << c.name; }

class FindByte : public testing::TestWithParam<FindCase> {};

// The search looks at eight bytes at a time near its start and hands a long
// span to the library: the first byte found is the same wherever it stands.
TEST_P(FindByte, GivesTheFirstOneAtOrAfterTheStart) {
    const FindCase& c = GetParam();
    EXPECT_EQ(findByte(c.text, c.from, c.wanted), c.expected);
}

constexpr std::size_t none = std::string_view::npos;

// Offsets 7 and 8 are the last of the first eight bytes and the one just after them. 0x3D and 0x3B
// are the neighbours of '<' (0x3C), and 0xBC is '<' with its top bit set: values that a test of
// eight bytes at once can easily mistake for it. The NUL case passes its length 4, since a string
// built from the bare literal would end after "ab".
INSTANTIATE_TEST_SUITE_P(
    Table, FindByte,
    testing::Values(FindCase{"Empty", "", 0, '<', none},
                    FindCase{"FirstByte", "<abc", 0, '<', 0},
                    FindCase{"LastOfAWord", "abcdefg<", 0, '<', 7},
                    FindCase{"FirstAfterAWord", "abcdefgh<", 0, '<', 8},
                    FindCase{"TwoInAWordGiveTheFirst", "ab<d<fgh", 0, '<', 2},
                    FindCase{"AfterTheStart", "<bc<efghij", 1, '<', 3},
                    FindCase{"ShortTail", "abcdefghij<", 0, '<', 10},
                    FindCase{"NoneInAShortText", "abcdefghij", 0, '<', none},
                    FindCase{"StartAtTheEnd", "abc", 3, '<', none},
                    FindCase{"BytesAboveTheWanted", "\x01\x3D\x3B\xBC<", 0, '<', 4},
                    FindCase{"HighBytesAround", "\xE3\x81\x82\xE3\x81\x82&\x82", 0, '&', 6},
                    FindCase{"ByteBeforeTheWantedOne", "\x3B\x3B\x3B\x3B\x3B\x3B\x3B\x3B\x3B<", 0, '<', 9},
                    FindCase{"PastTheQuickSpan", std::string(40, 'a') + "<", 0, '<', 40},
                    FindCase{"LongWithout", std::string(100, 'a'), 5, '<', none},
                    FindCase{"NulIsAByte", std::string("ab\0d", 4), 0, '\0', 2}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talebook
