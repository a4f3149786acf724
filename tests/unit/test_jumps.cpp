// library: sceneport_forward
#include "sceneport/jumps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statement_handlers.h"

namespace sceneport {
namespace {

// Converts single "if", "goto" and "tablegoto" statements and compares the elements or error they
// give, and what stays unread in the statement. The table maps each command word to its handler,
// and convertStatement sends the text through it. convertGoto gives a single command, so a lambda
// wraps it in a CommandList to fit the table.
const testing::StatementHandlers handlers = {
    {"if", testing::one(convertIf)},
    {"goto", [](TokenStream& stream, ForwardRun& run) { return talebook::CommandList{convertGoto(stream, run)}; }},
    {"tablegoto", testing::many(convertTablegoto)},
};

// The names used in the cases are not defined here but come with convertWithCaseAliases: LIMIT
// stands for 5, name for Taro and goal for *end, so "goto goal" must link to "#end".
testing::StatementOutcome convertStatement(const std::string& statement) {
    return testing::convertWithCaseAliases(statement, handlers);
}

void runCases(const std::vector<testing::StatementCase>& cases) { testing::expectStatementCases(cases, convertStatement); }

using namespace testing::refusals;


// The third field of a case is the text left unread, the fourth the dump of the offending token,
// with its byte count in brackets: two Shift_JIS characters give (4). A command other than "goto"
// after the condition gives a tb_nop element and only its word is consumed, so "mov %1,2" leaves "
// %1,2". Comparison signs turn full-width in the condition, but "==" stays.
TEST(Jumps, ConditionalJump) {
    runCases({
        {"if %0==1 goto *a", "<a cond=\"save:i0==1\" href=\"#a\" />"},
        {"if %0 > 1 goto *a", "<a cond=\"save:i0 ＞ 1\" href=\"#a\" />"},
        {"if %0<1 goto *a", "<a cond=\"save:i0＜1\" href=\"#a\" />"},
        {"if %0>=1 goto *a", "<a cond=\"save:i0＞=1\" href=\"#a\" />"},
        {"if $0==\"x\" goto *a", "<a cond=\"save:s0=='x'\" href=\"#a\" />"},
        {"if %0==LIMIT goto *a", "<a cond=\"save:i0==5\" href=\"#a\" />"},
        {"if $0==name goto *a", "<a cond=\"save:s0=='Taro'\" href=\"#a\" />"},
        {"if %0 mod 2==1 goto *a", "<a cond=\"save:i0 % 2==1\" href=\"#a\" />"},
        {"if  (%0+1)*2 == %250  goto goal", "<a cond=\"(save:i0+1)*2 == sys:i250\" href=\"#end\" />"},
        {"if %0==1 goto *a:mov %1,2", "<a cond=\"save:i0==1\" href=\"#a\" />", ":mov %1,2"},
        // A ":" ends the condition; the command word follows it.
        {"if %0>0 : goto *a", "<a cond=\"save:i0＞0\" href=\"#a\" />"},
        {"if %0==1:goto *a:mov %1,2", "<a cond=\"save:i0==1\" href=\"#a\" />", ":mov %1,2"},
        {"if %0==1 :mov %1,2", "<tb_nop />", " %1,2"},
        {"if %0==1 :", unexpectedLineEnd},
        {"if %0==1 : *a", unexpectedCode, "", "6:(2):*a"},
        {"if goto *a", "<a href=\"#a\" />"},
        {"if %0==1 mov %1,2", "<tb_nop />", " %1,2"},
        {"if %0==1 skip", "<tb_nop />"},
        {"if %0==1", unexpectedLineEnd},
        {"if", unexpectedLineEnd},
        {"if   ", unexpectedLineEnd},
        // a line that ends on "mod" or an alias name has no word after the condition
        {"if %0 mod", unexpectedLineEnd},
        {"if %0==LIMIT", unexpectedLineEnd},
        {"if %0==1 ;note", unexpectedCode, "", "2:(5):;note"},
        {"if *a", unexpectedCode, "", "6:(2):*a"},
        // the dump is in the console code page, like the driver's report
        {"if %0==1 です", unexpectedCode, "", "0:(4):\x82\xc5\x82\xb7"},
        {"if %0==1 goto", badParameters},
        {"if %0==1 goto end", badParameters},
        {"if %%1==1 goto *a", indirect, "==1 goto *a"},
    });
}

// Conditions are held as plain text; the document's writer escapes them for
// their attribute, so the written element is well-formed.
TEST(Jumps, ConditionsAreHeldPlainAndWrittenEscaped) {
    // Each case gives the statement, the condition as held and the element as written. A "<"
    // inside a string stays as it is when held, unlike the comparison operator, and becomes "&lt;"
    // only in the written element.
    const std::vector<testing::HeldCase> cases = {
        {"if %0==1 && %1==2 goto *a", "save:i0==1 && save:i1==2",
         "<a cond=\"save:i0==1 &amp;&amp; save:i1==2\" href=\"#a\" />"},
        {"if %0==1 & %1==2 goto *a", "save:i0==1 & save:i1==2",
         "<a cond=\"save:i0==1 &amp; save:i1==2\" href=\"#a\" />"},
        {"if $0==\"it's\" goto *a", "save:s0=='it's'", "<a cond=\"save:s0=='it's'\" href=\"#a\" />"},
        {"if $0==tag goto *a", "save:s0=='<b>'", "<a cond=\"save:s0=='&lt;b&gt;'\" href=\"#a\" />"},
        {"if %0 != 1 goto *a", "save:i0 != 1", "<a cond=\"save:i0 != 1\" href=\"#a\" />"},
        {"if $0==\"<\" goto *a", "save:s0=='<'", "<a cond=\"save:s0=='&lt;'\" href=\"#a\" />"},
        {"if $0==\"a\"\"b\" goto *a", "save:s0=='a''b'", "<a cond=\"save:s0=='a''b'\" href=\"#a\" />"},
    };
    testing::expectHeldCases(cases, "cond", convertStatement);
}

// A tablegoto gives one link per label, compared with the label's index from 0: "%0,*a,*b" jumps
// to a when %0 is 0 and to b when it is 1. One bad label refuses the whole statement, so "%0,*a,2"
// gives no link for *a either.
TEST(Jumps, GotoAndTablegoto) {
    runCases({
        {"goto *end", "<a href=\"#end\" />"},
        {"goto goal", "<a href=\"#end\" />"},
        {"goto *end ;x", "<a href=\"#end\" />", " ;x"},
        {"goto", badParameters},
        {"goto end", badParameters},
        {"tablegoto %0,*a,*b", "<a cond=\"save:i0 == 0\" href=\"#a\" />\n<a cond=\"save:i0 == 1\" href=\"#b\" />"},
        {"tablegoto %hp, *a , goal", "<a cond=\"sys:i250 == 0\" href=\"#a\" />\n<a cond=\"sys:i250 == 1\" href=\"#end\" />"},
        {"tablegoto %0", badParameters},
        {"tablegoto 1,*a", badParameters, ",*a"},
        {"tablegoto %0,*a,2", badParameters},
        {"tablegoto %abc,*a", "?"},
    });
}

}  // namespace
}  // namespace sceneport
