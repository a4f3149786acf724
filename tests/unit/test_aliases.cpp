// library: sceneport_reverse
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tb2ns/aliases.h"

namespace {

using Declarations = std::vector<std::pair<std::string, std::string>>;

// Copies the entries in the table's own order, so comparing the result also checks the order in
// which aliases were declared.
Declarations declarationsOf(const nscr::AliasTable& table) {
    return Declarations(table.begin(), table.end());
}

// Selects which of the three VariableAliases rewrites a case runs: "%" variables, "$" variables,
// or the "#{...}" form inside text.
enum class Rewrite { number, string, text };

struct RewriteCase {
    const char* name;
    Rewrite rewrite;
    std::string input;
    std::string expected;
    // The whole table after the rewrite, in order; an empty list states that text left alone must
    // declare nothing either.
    Declarations declarations;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

// The switch has no default, so a compiler can warn about an enumerator without a case; the return
// after it serves only values outside the enumeration.
std::string rewrite(tb2ns::VariableAliases& aliases, Rewrite kind, std::string_view text) {
    switch (kind) {
    case Rewrite::number: return aliases.toNumberVariables(text);
    case Rewrite::string: return aliases.toStringVariables(text);
    case Rewrite::text: return aliases.expandTextVariables(text);
    }
    return {};
}

class RewriteTest : public testing::TestWithParam<RewriteCase> {};

// A fresh table for each case makes the numbers start over. The aliases object writes its
// declarations into the table it was given, which is why the test reads them from there.
TEST_P(RewriteTest, RewritesAndDeclares) {
    const RewriteCase& c = GetParam();
    nscr::AliasTable table;
    tb2ns::VariableAliases aliases(table);
    EXPECT_EQ(rewrite(aliases, c.rewrite, c.input), c.expected);
    EXPECT_EQ(declarationsOf(table), c.declarations);
}

// A name of "i" or "s" plus digits asks for that number, other names take the next one of their
// scope: save and tmp count together from 0, sys from 200. In ScriptVariablesAndOthers tmp:a takes
// 0 first, so save:i0 moves to 1 and save:s0 to 2; save:i199 keeps 199, but save:i200 falls
// outside the range below 200 and gets 4. An "i" and an "s" name may share a number, as save:i5
// and save:s5 do. In text, "i" plus digits gives "%" and other names "$".
const RewriteCase rewriteCases[] = {
    {"ScriptVariableKeepsItsNumber", Rewrite::number, "save:i3", "%save_i3", {{"save_i3", "3"}}},
    {"OtherNameFirstIsZero", Rewrite::number, "save:x3", "%save_x3", {{"save_x3", "0"}}},
    {"ScriptVariablesAndOthers", Rewrite::number, "tmp:a save:i0 save:s0 save:i0 sys:i250 sys:x save:b save:i199 save:i200",
     "%tmp_a %save_i0 %save_s0 %save_i0 %sys_i250 %sys_x %save_b %save_i199 %save_i200",
     {{"tmp_a", "0"}, {"save_i0", "1"}, {"save_s0", "2"}, {"sys_i250", "250"}, {"sys_x", "200"},
      {"save_b", "3"}, {"save_i199", "199"}, {"save_i200", "4"}}},
    {"NumberAndStringOfOneSlot", Rewrite::number, "save:i5 save:s5 save:x", "%save_i5 %save_s5 %save_x",
     {{"save_i5", "5"}, {"save_s5", "5"}, {"save_x", "0"}}},
    {"StringSigil", Rewrite::string, "save:s3", "$save_s3", {{"save_s3", "3"}}},
    {"InsideLongerWord", Rewrite::number, "mysave:x", "my%save_x", {{"save_x", "0"}}},
    {"RepeatedScopeLetters", Rewrite::number, "sasave:x ssys:y tmtmp:z",
     "sa%save_x s%sys_y tm%tmp_z", {{"save_x", "0"}, {"sys_y", "200"}, {"tmp_z", "1"}}},
    {"DotsBecomeUnderscores", Rewrite::number, "save:a.b", "%save_a_b", {{"save_a_b", "0"}}},
    {"TrailingDotBelongsToName", Rewrite::number, "save:x.", "%save_x_", {{"save_x_", "0"}}},
    {"UnderscoreAndDigitsInName", Rewrite::number, "save:_x9=1", "%save__x9=1",
     {{"save__x9", "0"}}},
    {"Expression", Rewrite::number, "save:i0 + save:i1 * 2", "%save_i0 + %save_i1 * 2",
     {{"save_i0", "0"}, {"save_i1", "1"}}},
    {"SameVariableTwice", Rewrite::number, "save:a+save:a", "%save_a+%save_a",
     {{"save_a", "0"}}},
    {"SysFrom200", Rewrite::number, "sys:x<sys:y", "%sys_x<%sys_y",
     {{"sys_x", "200"}, {"sys_y", "201"}}},
    {"TmpAndSaveShareSequence", Rewrite::number, "tmp:a save:b sys:c tmp:a",
     "%tmp_a %save_b %sys_c %tmp_a", {{"tmp_a", "0"}, {"save_b", "1"}, {"sys_c", "200"}}},
    {"MatchesDoNotOverlap", Rewrite::number, "save:tmp:x", "%save_tmp:x", {{"save_tmp", "0"}}},
    {"ColonAfterName", Rewrite::string, "tmp:save:x,sys:a", "$tmp_save:x,$sys_a",
     {{"tmp_save", "0"}, {"sys_a", "200"}}},
    {"NameMustStartWithLetter", Rewrite::number, "save:1x save: x save:.x", "save:1x save: x save:.x",
     {}},
    {"UnknownOrUpperCaseScope", Rewrite::number, "sav:x SAVE:x Tmp:y local:z",
     "sav:x SAVE:x Tmp:y local:z", {}},
    {"ScopeAtEndOfText", Rewrite::number, "a save:", "a save:", {}},
    {"NonAsciiAround", Rewrite::string, "あsave:s0い", "あ$save_s0い", {{"save_s0", "0"}}},
    {"BracesAreNotNeededOutsideText", Rewrite::string, "#{save:s0}", "#{$save_s0}",
     {{"save_s0", "0"}}},
    {"Empty", Rewrite::string, "", "", {}},
    {"TextForm", Rewrite::text, "score #{save:i1} points", "score %save_i1 points",
     {{"save_i1", "1"}}},
    {"TextWithoutBracesUnchanged", Rewrite::text, "score save:i1 points", "score save:i1 points",
     {}},
    {"TextFormTwo", Rewrite::text, "a#{tmp:x.y}b#{sys:z}", "a$tmp_x_yb$sys_z",
     {{"tmp_x_y", "0"}, {"sys_z", "200"}}},
    {"TextFormNested", Rewrite::text, "#{#{save:a}}", "#{$save_a}", {{"save_a", "0"}}},
    {"TextFormUnclosed", Rewrite::text, "#{save:a #{save:b", "#{save:a #{save:b", {}},
    {"TextFormSpaceBeforeBrace", Rewrite::text, "#{save:a }#{ save:b}", "#{save:a }#{ save:b}",
     {}},
    {"TextFormScopeMustFollowBrace", Rewrite::text, "#{mysave:x}#{save:}", "#{mysave:x}#{save:}",
     {}},
    {"TextFormJapanese", Rewrite::text, "あ#{save:s0}い", "あ$save_s0い", {{"save_s0", "0"}}},
    // A number shown in text stays a number; only string variables take "$".
    {"TextFormNumberAndString", Rewrite::text, "コイン#{save:i0}枚#{save:s1}#{sys:i200}",
     "コイン%save_i0枚$save_s1%sys_i200", {{"save_i0", "0"}, {"save_s1", "1"}, {"sys_i200", "200"}}},
};

// The case name becomes part of the test's name, so it must be unique in this list and hold only
// characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Aliases, RewriteTest, testing::ValuesIn(rewriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Several rewrites over one run: numbers stay with their alias.
struct SequenceCase {
    const char* name;
    // These stand for declarations made before any variable is met, such as the two input
    // settings.
    Declarations before;                  // entries already in the table
    std::vector<std::pair<const char*, const char*>> uses;  // scope, name
    // Returned without a "%" or "$" sigil, unlike the results of the text rewrites.
    std::vector<std::string> aliases;     // what each use returns
    Declarations after;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class SequenceTest : public testing::TestWithParam<SequenceCase> {};

// One VariableAliases object serves all uses of a case, so a later use sees the numbers given
// earlier. The table is filled before that object is built, so the entries of `before` are there
// from the first use on.
TEST_P(SequenceTest, NumbersInOrderOfFirstUse) {
    const SequenceCase& c = GetParam();
    nscr::AliasTable table;
    for (const auto& [name, number] : c.before) table.set(name, number);
    tb2ns::VariableAliases aliases(table);
    std::vector<std::string> returned;
    for (const auto& [scope, name] : c.uses) returned.push_back(aliases.variableAlias(scope, name));
    EXPECT_EQ(returned, c.aliases);
    EXPECT_EQ(declarationsOf(table), c.after);
}

// In ReuseKeepsNumber the second tmp a adds no entry and uses up no number, so save e gets 2 after
// 0 and 1. An entry already in the table keeps its value and its place: save_x stays 7 while
// save_y still starts at 0. The input settings hold values, not variable numbers, so the 0 of
// nscr_input_zenkaku does not stop save_s0 from getting 0. "a.b" and "a_b" both become save_a_b
// and thus share one variable.
const SequenceCase sequenceCases[] = {
    {"ReuseKeepsNumber",
     {},
     {{"tmp", "a"}, {"save", "b"}, {"sys", "c"}, {"tmp", "a"}, {"sys", "d"}, {"save", "e"}},
     {"tmp_a", "save_b", "sys_c", "tmp_a", "sys_d", "save_e"},
     {{"tmp_a", "0"}, {"save_b", "1"}, {"sys_c", "200"}, {"sys_d", "201"}, {"save_e", "2"}}},
    {"InputSettingsTakeNoNumber",
     {{"nscr_input_maxlength", "64"}, {"nscr_input_zenkaku", "0"}},
     {{"save", "s0"}, {"sys", "s1"}},
     {"save_s0", "sys_s1"},
     {{"nscr_input_maxlength", "64"}, {"nscr_input_zenkaku", "0"}, {"save_s0", "0"},
      {"sys_s1", "200"}}},
    {"DeclaredAliasKeepsItsNumber",
     {{"save_x", "7"}},
     {{"save", "x"}, {"save", "y"}},
     {"save_x", "save_y"},
     {{"save_x", "7"}, {"save_y", "0"}}},
    {"DottedAndUnderscoredNamesMeet",
     {},
     {{"save", "a.b"}, {"save", "a_b"}},
     {"save_a_b", "save_a_b"},
     {{"save_a_b", "0"}}},
};

INSTANTIATE_TEST_SUITE_P(Aliases, SequenceTest, testing::ValuesIn(sequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sigil comes from the kind of use and is not part of the alias: save_v is written with "%"
// first and with "$" in text, yet keeps the number 0. The third call meets only known names and
// adds no declaration.
TEST(AliasesTest, NumberAndStringUseShareOneAlias) {
    nscr::AliasTable table;
    tb2ns::VariableAliases aliases(table);
    EXPECT_EQ(aliases.toNumberVariables("save:v+1"), "%save_v+1");
    EXPECT_EQ(aliases.toStringVariables("tmp:w"), "$tmp_w");
    EXPECT_EQ(aliases.expandTextVariables("#{save:v}#{tmp:w}"), "$save_v$tmp_w");
    EXPECT_EQ(declarationsOf(table), (Declarations{{"save_v", "0"}, {"tmp_w", "1"}}));
}

TEST(AliasesTest, ManyVariablesInOneText) {
    nscr::AliasTable table;
    tb2ns::VariableAliases aliases(table);
    std::string input;
    std::string expected;
    const int count = 5000;
    for (int i = 0; i < count; ++i) {
        // Each round also holds a "#{" followed by a blank, which starts no variable and must stay
        // in the output while the one right after it is still replaced.
        input += "#{save:v" + std::to_string(i) + "}#{ #{sys:w" + std::to_string(i % 10) + "}";
        expected += "$save_v" + std::to_string(i) + "#{ $sys_w" + std::to_string(i % 10);
    }
    EXPECT_EQ(aliases.expandTextVariables(input), expected);
    // 5000 different save names plus the ten sys names that i % 10 repeats give 5010 entries. The
    // assertion ends the test on a wrong size, before the lookups below are dereferenced.
    ASSERT_EQ(table.size(), std::size_t(count + 10));
    EXPECT_EQ(*table.find("save_v4999"), "4999");
    // The ten sys names count from 200 on their own, so the last of them has 209 however many save
    // names came between.
    EXPECT_EQ(*table.find("sys_w9"), "209");
}

struct StringExpressionCase {
    std::string expression;
    bool expected;
};

class StringExpressionTest : public testing::TestWithParam<StringExpressionCase> {};

// The expression is printed on failure because these cases, unlike the ones above, carry no name.
TEST_P(StringExpressionTest, Classifies) {
    EXPECT_EQ(tb2ns::isStringExpression(GetParam().expression), GetParam().expected)
        << GetParam().expression;
}

// A single quote or a byte outside ASCII marks a string expression, wherever it stands; the lone
// \x80 shows that the bytes need not form a whole character. Neither a name such as save:s0 nor
// ASCII text in double quotes is enough, so save:s0 == "a" gives false while the same comparison
// with "あ" gives true.
INSTANTIATE_TEST_SUITE_P(Aliases, StringExpressionTest,
                         testing::Values(StringExpressionCase{"save:s0 == 'a'", true},
                                         StringExpressionCase{"save:s0 == \"あ\"", true},
                                         StringExpressionCase{"'", true},
                                         StringExpressionCase{"\x80", true},
                                         StringExpressionCase{"save:i0 >= 3", false},
                                         StringExpressionCase{"save:s0 == \"a\"", false},
                                         StringExpressionCase{"", false}));

}  // namespace
