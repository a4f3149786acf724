// library: sceneport_forward
#include "sceneport/variables.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "statement_handlers.h"

namespace sceneport {
namespace {

// The rows below reach convertMov, convertInc and convertDec through this table, so a row for
// another statement word needs an entry here first.
const testing::StatementHandlers handlers = {
    {"mov", testing::one(convertMov)},
    {"inc", testing::one(convertInc)},
    {"dec", testing::one(convertDec)},
};

testing::StatementOutcome convertStatement(const std::string& statement) {
    return testing::convertWithCaseAliases(statement, handlers);
}

void runCases(const std::vector<testing::StatementCase>& cases) { testing::expectStatementCases(cases, convertStatement); }

using namespace testing::refusals;


TEST(Variables, VariableName) {
    nscr::Aliases aliases;
    testing::defineCaseAliases(aliases);
    // The sign gives the letter, i for % and s for $, and the number picks the prefix: 199 is
    // still save, 200 is sys. The digits are kept as written, so %010 stays i010. An alias is
    // replaced by its number first: %hp stands for 250 and so becomes sys:i250.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"%10", "save:i10"},  {"$5", "save:s5"},      {"%250", "sys:i250"},  {"%199", "save:i199"},
        {"$200", "sys:s200"}, {"%010", "save:i010"},  {"%hp", "sys:i250"},   {"$HP", "sys:s250"},
        {"%limit", "save:i5"}, {"%0", "save:i0"},
    };
    for (const auto& [token, name] : cases) EXPECT_EQ(variableName(token, aliases).text(), name) << token;

    for (const std::string token : {"%%1", "$%3", "%%limit"}) {
        try {
            variableName(token, aliases);
            ADD_FAILURE() << token;
        } catch (const ConversionError& error) {
            // The shared refusal text begins with "!", which the exception's own text lacks, so it
            // is put in front before the two are compared.
            EXPECT_EQ(std::string("!") + error.what(), indirect) << token;
        }
    }
    // Not an alias and not a number: the number conversion's own error.
    for (const std::string token : {"%abc", "%bad", "%", "", "%?arr"}) {
        // Here it matters that an error is raised, not what it says, so the wide type
        // std::runtime_error is enough.
        EXPECT_THROW(variableName(token, aliases), std::runtime_error) << token;
    }
}

TEST(Variables, TextHelpers) {
    // The outer double quotes are exchanged for single ones, and the inside is copied untouched,
    // single quotes included.
    EXPECT_EQ(expressionString("\"x\""), "'x'");
    EXPECT_EQ(expressionString("\"a<b & 'c'\""), "'a<b & 'c''");  // plain: the writer escapes
    EXPECT_EQ(expressionString("\"\""), "''");
    // The first character goes whole, however many bytes it takes: a string
    // alias may name a label without its "*".
    const std::pair<std::string, std::string> hrefs[] = {
        {"*name", "#name"}, {"*", "#"}, {"", "#"}, {"name", "#ame"},
        {"\u00e9t\u00e9", "#t\u00e9"},  // two bytes
        {"\uff8f\u5f82" "1", "#\u5f82" "1"},  // a half-width katakana, three bytes
        {"\U0001F600x", "#x"},  // four bytes
        {"\u8a00", "#"},        // the whole label is its first character
    };
    for (const auto& [label, href] : hrefs) EXPECT_EQ(labelHref(label), href) << label;
}

// The text after a refusal is what remains unread. The offending token has been taken by then, so
// "1=2" leaves "2", and a ":" is refused in the same way instead of ending the value. In accepted
// values "mod" turns into "%", and variables and number aliases are replaced. Inner spaces stay,
// and as the cut is made right at the comment, "1 + 2 ;note" gives "1 + 2 " with its trailing
// space.
TEST(Variables, NumberAssignment) {
    runCases({
        {"mov %0,10", "<tb_let text=\"10\" calc=\"true\" name=\"save:i0\" />"},
        {"mov %250,1", "<tb_let text=\"1\" calc=\"true\" name=\"sys:i250\" />"},
        {"mov %hp,1", "<tb_let text=\"1\" calc=\"true\" name=\"sys:i250\" />"},
        {"mov %0,(1+2)*3", "<tb_let text=\"(1+2)*3\" calc=\"true\" name=\"save:i0\" />"},
        {"mov %0,10 mod 3", "<tb_let text=\"10 % 3\" calc=\"true\" name=\"save:i0\" />"},
        {"mov %0,10/2-1", "<tb_let text=\"10/2-1\" calc=\"true\" name=\"save:i0\" />"},
        {"mov %0,LIMIT", "<tb_let text=\"5\" calc=\"true\" name=\"save:i0\" />"},
        {"mov %0,limit", "<tb_let text=\"5\" calc=\"true\" name=\"save:i0\" />"},
        {"mov  %0 ,  1 + 2 ;note", "<tb_let text=\"1 + 2 \" calc=\"true\" name=\"save:i0\" />"},
        {"mov %0,%1", "<tb_let text=\"save:i1\" calc=\"true\" name=\"save:i0\" />"},
        {"mov %0,%0 + %250", "<tb_let text=\"save:i0 + sys:i250\" calc=\"true\" name=\"save:i0\" />"},
        {"mov %0,%hp - 1", "<tb_let text=\"sys:i250 - 1\" calc=\"true\" name=\"save:i0\" />"},
        {"mov %0,%%1", indirect},
        {"mov %0,$1", unexpectedCode, "", "8:(2):$1"},
        {"mov %0,1,2", unexpectedCode, "2", "25:(1):,"},
        {"mov %0,\"a\"", unexpectedCode, "", "3:(3):\"a\""},
        {"mov %0,1:mov %1,2", unexpectedCode, "mov %1,2"},
        {"mov %0,1=2", unexpectedCode, "2"},
        {"mov %0,1!=2", unexpectedCode, "2"},
        {"mov %0,nobody", badParameters},
        {"mov %0", unexpectedCode},
        {"mov %0 1", unexpectedCode, "1"},
        {"mov %0,", unexpectedCode},
        {"mov", unexpectedCode},
        {"mov   ", unexpectedCode},
        {"mov 5,1", unexpectedCode, ",1"},
        {"mov ;x", unexpectedCode},
        {"mov %%1,2", indirect, ",2"},
        {"mov %abc,1", "?", ",1"},
    });
}

// calc says whether there is something to work out: a single literal or alias gives false, pieces
// joined by "+" give true. The pieces lose their quotes, so "a"+"b" is held as a+b. A "-" between
// strings is refused, and so is a second piece without a "+" before it.
TEST(Variables, StringAssignment) {
    runCases({
        {"mov $0,\"abc\"", "<tb_let text=\"abc\" calc=\"false\" name=\"save:s0\" />"},
        {"mov $0,\"a\"+\"b\"", "<tb_let text=\"a+b\" calc=\"true\" name=\"save:s0\" />"},
        {"mov $0,\"a\" + name", "<tb_let text=\"a + Taro\" calc=\"true\" name=\"save:s0\" />"},
        {"mov $300,NAME ;x", "<tb_let text=\"Taro \" calc=\"false\" name=\"sys:s300\" />"},
        {"mov $0,nobody", badParameters},
        {"mov $0,\"a\"-\"b\"", unexpectedCode, "\"b\""},
        {"mov $0,1", unexpectedCode, "", "14:(1):1"},
        {"mov $0,\"a\"$1", unexpectedCode, "", "8:(2):$1"},
        {"mov $0", unexpectedCode},
    });
}

// The variable's name is written twice, in the sum and as the target, and no calc attribute is
// set. Reading stops right behind the variable, so " ;x" stays in the line. A missing argument is
// badParameters here, where mov reports unexpectedCode.
TEST(Variables, IncrementAndDecrement) {
    runCases({
        {"inc %3", "<tb_let text=\"save:i3 + 1\" name=\"save:i3\" />"},
        {"dec %3", "<tb_let text=\"save:i3 - 1\" name=\"save:i3\" />"},
        {"inc %hp ;x", "<tb_let text=\"sys:i250 + 1\" name=\"sys:i250\" />", " ;x"},
        {"inc", badParameters},
        {"inc 3", badParameters},
        {"dec $1", badParameters},
        {"inc %%1", indirect},
    });
}

// Values are held as plain text; the document's writer escapes them for
// their attribute, so the written element is well-formed.
TEST(Variables, ValuesAreHeldPlainAndWrittenEscaped) {
    // The row with "&amp;" shows that nothing is unescaped on the way in: the held text keeps its
    // five characters, and the writer escapes the ampersand once more, giving "&amp;amp;".
    const std::vector<testing::HeldCase> cases = {
        {"mov $0,\"a&b\"", "a&b", "<tb_let text=\"a&amp;b\" calc=\"false\" name=\"save:s0\" />"},
        {"mov $0,\"a<b\" + tag", "a<b + <b>",
         "<tb_let text=\"a&lt;b + &lt;b&gt;\" calc=\"true\" name=\"save:s0\" />"},
        {"mov $0,\"say \"", "say ", "<tb_let text=\"say \" calc=\"false\" name=\"save:s0\" />"},
        {"mov $0,\"&amp;\"", "&amp;", "<tb_let text=\"&amp;amp;\" calc=\"false\" name=\"save:s0\" />"},
    };
    testing::expectHeldCases(cases, "text", convertStatement);
}

}  // namespace
}  // namespace sceneport
