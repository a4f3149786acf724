// library: sceneport_nscr
#include "import/nscr/alias_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only A to Z are folded: the UTF-8 bytes of "Ä" and "あ" must come back as they were, which a
// locale-dependent lowering would not promise.
TEST(AliasTables, ToLowerAsciiLeavesOtherBytes) {
    EXPECT_EQ(nscr::toLowerAscii("FooBAR_9"), "foobar_9");
    EXPECT_EQ(nscr::toLowerAscii("ÄあZ"), "Äあz");
}

TEST(AliasTables, AliasLookupsIgnoreCaseAndKeepTablesApart) {
    nscr::Aliases aliases;
    aliases.numAliases.set("foo", "3");
    aliases.strAliases.set("bar", "\"a.png\"");
    aliases.strAliases.set("both", "\"s\"");
    aliases.numAliases.set("both", "7");

    // The answer expected from each table for one name; an empty string means that the table has
    // no such entry.
    struct Lookup {
        std::string name;
        std::string num;
        std::string str;
    };
    // An entry in one table does not hide the other's: "both" gives 7 as a number and the quoted
    // "s" as a string.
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

}  // namespace
