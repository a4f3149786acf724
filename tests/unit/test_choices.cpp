// library: sceneport_forward
#include "sceneport/choices.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "forward_commands.h"
#include "import/nscr/token.h"

namespace sceneport {
namespace {

using Handler = talebook::CommandPtr (*)(TokenStream&, ForwardRun&);

// A run with a few aliases, as a definition section would have left them.
struct ChoiceRun {
    // Handlers get this run by reference, so what they change in it, such as the caption, can
    // still be read here after convert returns or throws.
    ForwardRun run;

    explicit ChoiceRun(bool nonop = false) : run(optionsWith(nonop)) {
        // Alias values are script source, so string aliases keep their quotes and numeric ones
        // have none. Names are stored in lower case but match in other cases too: CH in a select
        // line resolves to "*chapter2" and gives href=#chapter2.
        run.aliases.strAliases.set("ch", "\"*chapter2\"");
        run.aliases.strAliases.set("yes", "\"はい\"");
        run.aliases.strAliases.set("ttl", "\"題\"");
        run.aliases.numAliases.set("len", "20");
        run.aliases.numAliases.set("slot", "7");
    }

    static Options optionsWith(bool nonop) {
        Options options;
        options.nonop = nonop;
        return options;
    }

    // Takes the command word, calls the handler, and describes its command
    // followed by what the handler left unread on the line.
    std::string convert(const std::string& line, Handler handler) {
        const nscr::LineTokens tokens(line);
        TokenStream stream(tokens, run.aliases);
        stream.next();
        // The handler must return a command or throw, as its result is dereferenced at once. A
        // ConversionError leaves before the rest is collected, so error cases show nothing about
        // unread tokens.
        std::string text = testing::describe(*handler(stream, run));
        std::string rest;
        while (stream.hasNext()) rest += stream.next().text;
        // An expected text without " | " therefore also checks that no text was left unread.
        return rest.empty() ? text : text + " | " + rest;
    }
};

struct Case {
    std::string line;
    std::string result;  // the command described, or the error message
};

void runCases(Handler handler, const std::vector<Case>& cases, bool nonop = false) {
    for (const auto& c : cases) {
        // A new run for each case keeps one line's changes to aliases or options out of the next.
        ChoiceRun r(nonop);
        try {
            EXPECT_EQ(r.convert(c.line, handler), c.result) << c.line;
        } catch (const ConversionError& e) {
            // Both outcomes are compared with the same field, so a line that converts where an
            // error was expected fails too, and the reverse. Exceptions of other types are not
            // caught here.
            EXPECT_EQ(e.what(), c.result) << c.line;
        }
    }
}

TEST(Select, MakesOneLinkPerChoice) {
    runCases(convertSelect,
             {
                 {"select \"はい\",*yes,\"いいえ\",*no", "Nav{A[href=#yes](はい) A[href=#no](いいえ)}"},
                 {"select \"A\",*a", "Nav{A[href=#a](A)}"},
                 {"select \"\",*a", "Nav{A[href=#a]()}"},
                 {"select  \"A\" ,  *a\t, \"B\",*b", "Nav{A[href=#a](A) A[href=#b](B)}"},
                 {"select \"A&<B>\",*a", "Nav{A[href=#a](A&<B>)}"},
                 {"select \"Go\",CH", "Nav{A[href=#chapter2](Go)}"},
                 {"select YES,*y", "Nav{A[href=#y](はい)}"},
                 // What follows the last label goes back to the statement loop.
                 {"select \"A\",*a ;note", "Nav{A[href=#a](A)} | ;note"},
                 {"select \"A\",*a:end", "Nav{A[href=#a](A)} | :end"},
                 {"select \"A\",*a,", "Nav{A[href=#a](A)}"},
             });
}

// The message depends on how far the line got: no first parameter, a first one that is not a
// string, no comma and value after the string, or a second value that is not a label. A started
// second choice must be complete, though a lone trailing comma is accepted above.
TEST(Select, ReportsEachMissingPart) {
    runCases(convertSelect,
             {
                 {"select", "パラメータが必要です"},
                 {"select   ;c", "パラメータが必要です"},
                 {"select ,\"A\",*a", "パラメータが必要です"},
                 {"select *a,\"A\"", "文字列がありません"},
                 {"select 1,*a", "文字列がありません"},
                 {"select unknown,*a", "文字列がありません"},
                 {"select \"A\"", "次のパラメータが必要です"},
                 {"select \"A\" *a", "次のパラメータが必要です"},
                 {"select \"A\",*a,\"B\"", "次のパラメータが必要です"},
                 {"select \"A\",\"B\"", "ラベルがありません"},
                 {"select \"A\",unknown", "ラベルがありません"},
                 {"select \"A\",3", "ラベルがありません"},
             });
}

// The first string becomes the title, the second the placeholder and the number after them
// maxlength. The fifth parameter must be present, yet a sixth is left unread as ",9". A variable
// numbered through another variable, $%1, has its own message.
TEST(Input, MakesAFieldBoundToAStringVariable) {
    runCases(convertInput,
             {
                 {"input $0,\"名前\",\"太郎\",10,0",
                  "input[maxlength=10 name=save:s0 placeholder=太郎 title=名前]"},
                 {"input $250,\"t\",\"p\",5,1", "input[maxlength=5 name=sys:s250 placeholder=p title=t]"},
                 {"input $slot,TTL,\"\",LEN,0", "input[maxlength=20 name=save:s7 placeholder= title=題]"},
                 // Held plain; the writer escapes.
                 {"input $0,\"a&b'c\",\"<x>\",10,0",
                  "input[maxlength=10 name=save:s0 placeholder=<x> title=a&b'c]"},
                 {"input $0,\"t\",\"p\",10,0,9", "input[maxlength=10 name=save:s0 placeholder=p title=t] | ,9"},
                 {"input $0,\"名前\",\"太郎\",10", "パラメータが不正です"},
                 {"input %0,\"名前\",\"太郎\",10,0", "パラメータが不正です"},
                 {"input $0,\"名前\",太郎,10,0", "パラメータが不正です"},
                 {"input $0,\"名前\",\"太郎\",\"10\",0", "パラメータが不正です"},
                 {"input", "パラメータが不正です"},
                 {"input $%1,\"t\",\"p\",5,1", "変数番号参照には対応していません"},
             });
}

TEST(Caption, ChangesTheRunsCaptionForLaterChoiceBlocks) {
    struct CaptionCase {
        std::string line;
        bool nonop;
        std::string result;
        std::string caption;  // the run's caption afterwards
    };
    // Read from fresh options, so the failing cases check that a rejected line leaves the caption
    // as it was.
    const std::string defaultCaption = Options{}.caption;
    const std::vector<CaptionCase> cases = {
        {"caption \"Chapter 1\"", false, "TBNop(Chapter 1)", "Chapter 1"},
        {"caption \"Chapter 1\"", true, "Blank", "Chapter 1"},
        {"caption \"a<b&c\"", false, "TBNop(a<b&c)", "a<b&c"},
        {"caption ttl", false, "TBNop(題)", "題"},
        {"caption \"\"", false, "TBNop()", ""},
        {"caption", false, "パラメータが不正です", defaultCaption},
        {"caption 1", false, "パラメータが不正です", defaultCaption},
        {"caption $0", false, "パラメータが不正です", defaultCaption},
    };
    // This loop replaces runCases, which discards its run before the caption could be inspected.
    for (const auto& c : cases) {
        ChoiceRun r(c.nonop);
        try {
            EXPECT_EQ(r.convert(c.line, convertCaption), c.result) << c.line;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.what(), c.result) << c.line;
        }
        // Placed after the try block so that it runs for converted and rejected lines alike. With
        // nonop the command is only Blank, but the caption must still change.
        EXPECT_EQ(r.run.options.caption, c.caption) << c.line;
    }
}

}  // namespace
}  // namespace sceneport
