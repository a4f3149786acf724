// library: sceneport_forward
#include "sceneport/variables.h"
#include "sceneport/jumps.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/nscr/charset.h"
#include "import/nscr/token.h"
#include "written_lines.h"

namespace sceneport {
namespace {

// The aliases every case may use, as the definition section stores them.
void defineAliases(nscr::Aliases& aliases) {
    aliases.numAliases.set("limit", "5");
    aliases.numAliases.set("hp", "250");
    aliases.numAliases.set("bad", "99999999999");
    aliases.strAliases.set("name", "\"Taro\"");
    aliases.strAliases.set("goal", "\"*end\"");
    aliases.strAliases.set("tag", "\"<b>\"");
}

// One statement through its handler: the written lines of the commands (or
// "!" and a ConversionError's message, or "?" for any other error), what the
// handler dumped, what it left on the line, and the commands themselves.
struct Outcome {
    std::string result;
    std::string dump;
    std::string rest;
    talebook::CommandList commands;
};

std::string writtenLines(const talebook::CommandList& commands) {
    std::string text;
    for (const auto& command : commands) {
        for (const auto& line : sceneport::testing::linesOf(*command, 0)) {
            if (!text.empty()) text += '\n';
            text += line;
        }
    }
    return text;
}

Outcome convertStatement(const std::string& statement) {
    ForwardRun run(Options{});
    defineAliases(run.aliases);
    const nscr::TokenList tokens = nscr::tokenizeLine(statement);
    TokenStream stream(tokens, run.aliases);
    const std::string word(stream.next().text);

    using Handler = std::function<talebook::CommandList()>;
    auto one = [&](talebook::CommandPtr (*handler)(TokenStream&, ForwardRun&)) -> Handler {
        return [&stream, &run, handler] { return talebook::CommandList{handler(stream, run)}; };
    };
    const std::map<std::string, Handler> handlers = {
        {"mov", one(convertMov)},
        {"inc", one(convertInc)},
        {"dec", one(convertDec)},
        {"if", one(convertIf)},
        {"goto", [&] { return talebook::CommandList{convertGoto(stream, run)}; }},
        {"tablegoto", [&] { return convertTablegoto(stream, run); }},
    };

    Outcome outcome;
    try {
        outcome.commands = handlers.at(word)();
        outcome.result = writtenLines(outcome.commands);
    } catch (const ConversionError& error) {
        outcome.result = std::string("!") + error.what();
        // The token the handler stopped at, dumped as the report shows it.
        if (const auto& rejected = error.rejected()) {
            std::ostringstream dump;
            const std::string printed = nscr::toShiftJis(rejected->text);
            nscr::dumpToken(dump, Token{printed, rejected->type});
            outcome.dump = dump.str();
        }
    } catch (const std::exception&) {
        outcome.result = "?";
    }
    for (std::size_t i = stream.position(); i < tokens.size(); ++i) outcome.rest += tokens[i].text;
    return outcome;
}

struct Case {
    std::string statement;
    std::string result;
    std::string rest = "";
    std::string dump = "";
};

void runCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const Outcome outcome = convertStatement(c.statement);
        EXPECT_EQ(outcome.result, c.result) << c.statement;
        EXPECT_EQ(outcome.rest, c.rest) << c.statement;
        EXPECT_EQ(outcome.dump, c.dump) << c.statement;
    }
}

const std::string unexpectedCode = "!意図しないコードがあります";
const std::string unexpectedLineEnd = "!意図しない行終端です";
const std::string badParameters = "!パラメータが不正です";
const std::string indirect = "!変数番号参照には対応していません";

TEST(Variables, VariableName) {
    nscr::Aliases aliases;
    defineAliases(aliases);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"%10", "save:i10"},  {"$5", "save:s5"},      {"%250", "sys:i250"},  {"%199", "save:i199"},
        {"$200", "sys:s200"}, {"%010", "save:i010"},  {"%hp", "sys:i250"},   {"$HP", "sys:s250"},
        {"%limit", "save:i5"}, {"%0", "save:i0"},
    };
    for (const auto& [token, name] : cases) EXPECT_EQ(variableName(token, aliases), name) << token;

    for (const std::string token : {"%%1", "$%3", "%%limit"}) {
        try {
            variableName(token, aliases);
            ADD_FAILURE() << token;
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string("!") + error.what(), indirect) << token;
        }
    }
    // Not an alias and not a number: the number conversion's own error.
    for (const std::string token : {"%abc", "%bad", "%", "", "%?arr"}) {
        EXPECT_THROW(variableName(token, aliases), std::runtime_error) << token;
    }
}

TEST(Variables, TextHelpers) {
    EXPECT_EQ(expressionString("\"x\""), "'x'");
    EXPECT_EQ(expressionString("\"a<b & 'c'\""), "'a<b & 'c''");  // plain: the writer escapes
    EXPECT_EQ(expressionString("\"\""), "''");
    EXPECT_EQ(labelHref("*name"), "#name");
    EXPECT_EQ(labelHref("*"), "#");
    EXPECT_EQ(labelHref(""), "#");
}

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

TEST(Variables, ConditionalJump) {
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

// Conditions and values are held as plain text; the document's writer
// escapes them for their attribute, so the written element is well-formed.
TEST(Variables, ConditionsAndValuesAreHeldPlainAndWrittenEscaped) {
    struct Case {
        std::string statement;
        std::string held;     // the "cond" of a jump, the "text" of an assignment
        std::string written;
    };
    const std::vector<Case> cases = {
        {"if %0==1 && %1==2 goto *a", "save:i0==1 && save:i1==2",
         "<a cond=\"save:i0==1 &amp;&amp; save:i1==2\" href=\"#a\" />"},
        {"if %0==1 & %1==2 goto *a", "save:i0==1 & save:i1==2",
         "<a cond=\"save:i0==1 &amp; save:i1==2\" href=\"#a\" />"},
        {"if $0==\"it's\" goto *a", "save:s0=='it's'", "<a cond=\"save:s0=='it's'\" href=\"#a\" />"},
        {"if $0==tag goto *a", "save:s0=='<b>'", "<a cond=\"save:s0=='&lt;b&gt;'\" href=\"#a\" />"},
        {"if %0 != 1 goto *a", "save:i0 != 1", "<a cond=\"save:i0 != 1\" href=\"#a\" />"},
        {"if $0==\"<\" goto *a", "save:s0=='<'", "<a cond=\"save:s0=='&lt;'\" href=\"#a\" />"},
        {"if $0==\"a\"\"b\" goto *a", "save:s0=='a''b'", "<a cond=\"save:s0=='a''b'\" href=\"#a\" />"},
        {"mov $0,\"a&b\"", "a&b", "<tb_let text=\"a&amp;b\" calc=\"false\" name=\"save:s0\" />"},
        {"mov $0,\"a<b\" + tag", "a<b + <b>",
         "<tb_let text=\"a&lt;b + &lt;b&gt;\" calc=\"true\" name=\"save:s0\" />"},
        {"mov $0,\"say \"", "say ", "<tb_let text=\"say \" calc=\"false\" name=\"save:s0\" />"},
        {"mov $0,\"&amp;\"", "&amp;", "<tb_let text=\"&amp;amp;\" calc=\"false\" name=\"save:s0\" />"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = convertStatement(c.statement);
        ASSERT_EQ(outcome.commands.size(), 1u) << c.statement << " " << outcome.result;
        const auto* command = dynamic_cast<const talebook::AttributeCommand*>(outcome.commands.front().get());
        ASSERT_TRUE(command) << c.statement;
        const auto held = command->getAttribute(command->elementName() == "a" ? "cond" : "text");
        EXPECT_EQ(held, c.held) << c.statement;
        EXPECT_EQ(outcome.result, c.written) << c.statement;
    }
}

TEST(Variables, Jumps) {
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
