// library: sceneport_nscr
#include "import/nscr/util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

// Checks the nscr text helpers against tables of inputs and expected results: adding and removing
// quotes, ASCII lower-casing, alias lookup and the reading of 32-bit decimals.
struct TextCase {
    std::string input;
    std::string expected;
};

// Quotes go only as a pair at both ends, so a lone quote, whose one character would have to be
// both, stays.
TEST(Util, Unquote) {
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

// Text that already has a pair stays as it is, but a lone quote is not a pair and becomes three.
TEST(Util, Quote) {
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

TEST(Util, ToLowerAsciiLeavesOtherBytes) {
    EXPECT_EQ(nscr::toLowerAscii("FooBAR_9"), "foobar_9");
    EXPECT_EQ(nscr::toLowerAscii("ÄあZ"), "Äあz");
}

// A missing name gives an empty string rather than an error, and a name set in one table does not
// show up in the other.
TEST(Util, AliasLookupsIgnoreCaseAndKeepTablesApart) {
    nscr::Aliases aliases;
    aliases.numAliases.set("foo", "3");
    aliases.strAliases.set("bar", "\"a.png\"");
    aliases.strAliases.set("both", "\"s\"");
    aliases.numAliases.set("both", "7");

    struct Lookup {
        std::string name;
        std::string num;
        std::string str;
    };
    const Lookup cases[] = {
        {"FOO", "3", ""},
        {"foo", "3", ""},
        {"Foo", "3", ""},
        {"bar", "", "\"a.png\""},
        {"BaR", "", "\"a.png\""},
        {"both", "7", "\"s\""},
        {"missing", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nscr::lookupNumAlias(aliases, c.name), c.num) << c.name;
        EXPECT_EQ(nscr::lookupStrAlias(aliases, c.name), c.str) << c.name;
    }
}

TEST(Util, ToInt32AcceptsSignedDecimals) {
    // Leading zeros do not count against the range. The lowest value is written as a subtraction
    // because 2147483648 does not fit a 32-bit int.
    const std::pair<std::string, std::int32_t> cases[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"000000000000000000002147483647", 2147483647},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(nscr::toInt32(text), value) << text;
}

TEST(Util, ToInt32RejectsEverythingElse) {
    const std::string cases[] = {
        "", "+", "-", "2147483648", "-2147483649", "99999999999999999999",
        " 1", "1 ", "1a", "0x10", "1.5", "--1", "+-1", "１",
    };
    for (const auto& text : cases) {
        // Only std::runtime_error is caught, so the std::invalid_argument or std::out_of_range of
        // std::stoi would fail the test. The message has to quote the input unchanged.
        try {
            nscr::toInt32(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "not a 32-bit decimal integer: " + text);
        }
    }
}

}  // namespace
