// library: sceneport_talebook
#include "talebook/correspondences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// A lookup accepts exactly one lower-case letter from the table. An upper-case letter, an empty
// string or two letters together give nullopt, not an exception.
TEST(Correspondences, LayerLetters) {
    const std::pair<std::string, std::optional<std::size_t>> cases[] = {
        {"l", 0}, {"c", 1}, {"r", 2}, {"a", std::nullopt}, {"L", std::nullopt}, {"", std::nullopt}, {"lc", std::nullopt},
    };
    for (const auto& [letter, layer] : cases) EXPECT_EQ(talebook::layerOfLetter(letter), layer) << letter;
    // The way back: each table entry must give its own index, so the order of layerLetters matters
    // as well as its contents.
    for (std::size_t layer = 0; layer < talebook::layerLetters.size(); ++layer)
        EXPECT_EQ(talebook::layerOfLetter(talebook::layerLetters[layer]), layer);
}

TEST(Correspondences, UnderlineRows) {
    // The row changes at 600 and at 720, so the value just below each is listed too: 599 still
    // gives 1 and 719 still gives 4. The two extremes show that no input falls outside the rows.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {std::numeric_limits<std::int32_t>::min(), 1}, {0, 1}, {479, 1}, {480, 1}, {599, 1}, {600, 4},
        {719, 4}, {720, 7}, {1000, 7}, {std::numeric_limits<std::int32_t>::max(), 7},
    };
    for (const auto& [underline, firstPosition] : cases)
        EXPECT_EQ(talebook::underlineRow(underline).firstPosition, firstPosition) << underline;
    // Each word's value chooses its own row.
    for (const auto& row : talebook::underlineRows) EXPECT_EQ(talebook::underlineRow(row.underline).word, row.word);
}

TEST(Correspondences, SecondsText) {
    // The point moves three places and trailing zeros go, so 1010 gives 1.01 and 12000 gives 12.
    // The long values must keep every digit; a single-precision float would round 2147483.647.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"500", "0.5"},          {"1000", "1"},     {"1500", "1.5"},    {"1234", "1.234"},
        {"10", "0.01"},          {"0", "0"},        {"12000", "12"},    {"1", "0.001"},
        {"100", "0.1"},          {"10000", "10"},   {"1010", "1.01"},   {"-500", "-0.5"},
        {"+250", "0.25"},        {"007", "0.007"},  {"16384001", "16384.001"},
        {"20000001", "20000.001"}, {"2147483647", "2147483.647"}, {"-2147483648", "-2147483.648"},
    };
    for (const auto& [milliseconds, seconds] : cases)
        EXPECT_EQ(talebook::secondsText(milliseconds), seconds) << milliseconds;
    // A leading plus or zeros pass above, but a leading space does not, nor does one past the
    // 32-bit maximum. Any standard exception will do here.
    for (const std::string bad : {"", "abc", "1.5", "2147483648", " 1"}) {
        EXPECT_THROW(talebook::secondsText(bad), std::exception) << bad;
    }
}

struct MillisecondsCase {
    std::string seconds;
    int milliseconds;
};

class MillisecondsTest : public testing::TestWithParam<MillisecondsCase> {};

TEST_P(MillisecondsTest, Converts) {
    EXPECT_EQ(talebook::millisecondsOf(GetParam().seconds), GetParam().milliseconds)
        << GetParam().seconds;
}

// The rows pair these limits with 2147483.647 and -2147483.648, which holds for a 32-bit int.
constexpr int maxInt = std::numeric_limits<int>::max();
constexpr int minInt = std::numeric_limits<int>::min();

// Digits after the third are cut off, not rounded, toward zero for both signs: -1.9999 gives
// -1999. Reading 1.99999999999999999 as a double would give 2 and so 2000 instead of 1999. The cut
// comes before the range check, so 2147483.6479 still fits.
INSTANTIATE_TEST_SUITE_P(
    Correspondences, MillisecondsTest,
    testing::Values(MillisecondsCase{"0", 0}, MillisecondsCase{"0.5", 500},
                    MillisecondsCase{"1", 1000}, MillisecondsCase{"0.3", 300},
                    MillisecondsCase{"4.35", 4350}, MillisecondsCase{"1.005", 1005},
                    MillisecondsCase{"0.001", 1}, MillisecondsCase{"0.0009", 0},
                    MillisecondsCase{"1.2345", 1234}, MillisecondsCase{"1.99999999999999999", 1999},
                    MillisecondsCase{"-0.5", -500}, MillisecondsCase{"-1.9999", -1999},
                    MillisecondsCase{"-0.0001", 0}, MillisecondsCase{"+2", 2000},
                    MillisecondsCase{"1.", 1000}, MillisecondsCase{".25", 250},
                    MillisecondsCase{"007", 7000}, MillisecondsCase{"12", 12000},
                    MillisecondsCase{"2147483.647", maxInt},
                    MillisecondsCase{"2147483.6479", maxInt},
                    MillisecondsCase{"-2147483.648", minInt},
                    MillisecondsCase{"0000000000000000000000001.5", 1500}));

class MillisecondsFailureTest : public testing::TestWithParam<std::string> {};

// The type matters: std::invalid_argument and std::out_of_range, which std::stoi throws, are logic
// errors and would fail this test.
TEST_P(MillisecondsFailureTest, Rejects) {
    EXPECT_THROW(talebook::millisecondsOf(GetParam()), std::runtime_error) << GetParam();
}

// A sign or point needs at least one digit, though "1." and ".25" are accepted above. The
// twenty-digit values exceed even 64 bits.
INSTANTIATE_TEST_SUITE_P(Correspondences, MillisecondsFailureTest,
                         testing::Values("", "-", "+", ".", "-.", "abc", "1,5", "1e3", " 1", "1 ",
                                         "1.2.3", "0x10", "--1", "1s", "2147483.648",
                                         "-2147483.649", "2147484", "99999999999999999999",
                                         "-99999999999999999999"));

}  // namespace
