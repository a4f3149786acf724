// library: sceneport_cli
#include "sceneport/converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "common/file_io.h"
#include "console_report.h"
#include "forward_commands.h"
#include "import/nscr/charset.h"
#include "import/nscr/token.h"
#include "sceneport/line_splitting.h"
#include "xml_check.h"

namespace sceneport {
namespace {

const std::string header = "*define\ngame\n*start\n";
const std::string defaultCaption = Options{}.caption;

struct Converted {
    int exitCode;
    std::string commands;  // described
    std::string out;       // the report the program prints, in the script code page
    talebook::Talebook document;
};

// The script is written here in UTF-8 and handed over in the code page.
Converted convert(const std::string& script, const Options& options = {}) {
    ForwardResult result = convertScriptToDocument(options, nscr::toShiftJis(script));
    // Every document the conversion gives is well-formed XML.
    if (result.outcome.converted()) {
        EXPECT_EQ(testing::xmlWellFormednessError(result.document.toText()), "") << script;
    }
    std::string commands = testing::describe(result.document.commands);
    return {exitCodeOf(result.outcome), std::move(commands), consoleReport(result.outcome), std::move(result.document)};
}

struct Case {
    std::string script;
    std::string commands;
};

void expectCommands(const std::vector<Case>& cases, const Options& options = {}) {
    for (const auto& c : cases) {
        Converted result = convert(c.script, options);
        EXPECT_EQ(result.exitCode, 0) << c.script;
        EXPECT_EQ(result.out, "") << c.script;
        EXPECT_EQ(result.commands, c.commands) << c.script;
    }
}

TEST(SplitLines, CutsAtCrLfAndCrLf) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r", {"a"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\n", {"a", ""}},
        {"a\nb", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\n\nb", {"a", "", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\tb \n c ", {"a\tb ", " c "}},
        // one kind of line end for many lines, the other far after them
        {"a\nb\nc\rd\r\ne\n", {"a", "b", "c", "d", "e"}},
        {"a\rb\rc\nd\r", {"a", "b", "c", "d"}},
        // line ends where the blocks of sixteen bytes searched at once meet
        {"0123456789abcde\r\nx", {"0123456789abcde", "x"}},
        {"0123456789abcde\rx", {"0123456789abcde", "x"}},
        {"0123456789abcd\r\r\nx", {"0123456789abcd", "", "x"}},
        {"0123456789abcdef\r\n", {"0123456789abcdef"}},
        {"0123456789abcde\n0123456789abcde\r\n0123456789abcdef\n",
         {"0123456789abcde", "0123456789abcde", "0123456789abcdef"}},
        {"\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\r\n\r", {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
    };
    for (const auto& [text, expected] : cases) {
        const auto lines = splitLines(text);
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), expected) << ::testing::PrintToString(text);
    }
}

TEST(Sections, OnlyLinesAfterTheStartLabelBecomeCommands) {
    expectCommands({
        {header + "テキスト", "Text(テキスト) br"},
        {"*define\n\ngame\n\n*start\n\nテキスト\n", "Blank Text(テキスト) br"},
        {header + "\n\n", "Blank Blank"},
        {header + "   \n\t", ""},
        // The definition section ends at "game" only, the waiting one at "*start" only.
        {"*define\n*start\nテキスト", ""},
        {"*define\nGame\n*start\nテキスト", ""},
        {"*define\ngame\n*Start\nテキスト", ""},
        {"*define\ngame\nテキスト\n*start2\n start\n*start\nあ", "Text(あ) br"},
        {"*start\ngame\nテキスト", ""},
        {"*define\ngame\n  *start  テキスト ;c\nあ", "Text(あ) br"},
        {"*define\ngame\n;*start\n*start\nあ", "Text(あ) br"},
        // Lines before *define and between game and *start are never converted,
        // even when they could not be.
        {"テキスト\nselect\n*define\ngame\nselect\n*start\nあ", "Text(あ) br"},
        // In the body, "*start" and "*define" are nothing, other labels are breaks.
        {header + "*start\n*define\n*scene2", "br[id=scene2]"},
        {"", ""},
    });
}

TEST(Sections, DefinitionSettingsReachTheDocumentWithoutAStartLabel) {
    Converted result = convert(
        "stralias tb_head_title,\"T\"\nstralias tb_body_title,\"C\"\nstralias tb_body_a,\"H\"\ngame\nstralias "
        "tb_head_title,\"late\"\nテキスト");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.document.title, "T");
    EXPECT_EQ(result.document.caption, "C");
    ASSERT_NE(result.document.headings.find("a"), nullptr);
    EXPECT_EQ(*result.document.headings.find("a"), "H");
    EXPECT_EQ(result.commands, "");
}

TEST(Statements, EveryCommandWordReachesItsHandler) {
    expectCommands({
        {header + "bg \"a.png\",1", "img[id=bg src=a.png]"},
        {header + "ld c,\"b.png\",1", "fg[id=1 src=b.png tate_pos=2 yoko_pos=2]"},
        {header + "cl a,1", "fg[id=0] fg[id=1] fg[id=2]"},
        {header + "bgm \"m.mid\"", "audio[autoplay=true id=bgm loop=true src=m.mid]"},
        {header + "bgmstop 5", "tb_stopbgm"},
        {header + "wave \"se.wav\"", "audio[autoplay=true loop=false src=se.wav]"},
        {header + "waveloop \"se.wav\"", "audio[autoplay=true loop=true src=se.wav]"},
        {header + "dwave 2,\"v.wav\"", "audio[autoplay=true id=2 loop=false src=v.wav]"},
        {header + "dwaveloop 2,\"v.wav\"", "audio[autoplay=true id=2 loop=true src=v.wav]"},
        {header + "stop", "tb_stop_allse"},
        {header + "movie \"op.mpg\"", "video[src=op.mpg]"},
        {header + "wait 1500", "tb_wait[time=1.5]"},
        {header + "end", "tb_close"},
        {header + "mov %0,10", "tb_let[calc=true name=save:i0 text=10]"},
        {header + "inc %3", "tb_let[name=save:i3 text=save:i3 + 1]"},
        {header + "dec %3", "tb_let[name=save:i3 text=save:i3 - 1]"},
        {header + "if %0==1 goto *a", "A[cond=save:i0==1 href=#a]()"},
        {header + "goto *end", "A[href=#end]()"},
        {header + "tablegoto %0,*a,*b", "A[cond=save:i0 == 0 href=#a]() A[cond=save:i0 == 1 href=#b]()"},
        {header + "select \"A\",*a", "Nav{H1(" + defaultCaption + ") A[href=#a](A)}"},
        {header + "input $0,\"t\",\"p\",10,0", "input[maxlength=10 name=save:s0 placeholder=p title=t]"},
        {header + "caption \"c\"", "TBNop(c)"},
    });
}

TEST(Statements, LoopGoesOnAfterEachStatement) {
    expectCommands({
        // Unknown words and their parameters are skipped token by token.
        {header + "quake 3,200", ""},
        {header + "Stop\nEND\nBg \"a.png\",1", ""},
        {header + "stop:end", "tb_stop_allse tb_close"},
        {header + "bgmstop \"x\",bg \"a.png\",1", "tb_stopbgm img[id=bg src=a.png]"},
        {header + "wait 500 : stop ; done", "tb_wait[time=0.5] tb_stop_allse TBNop( done)"},
        // A condition that is no jump consumes the rest of its line.
        {header + "if %0==1 stop", "TBNop()"},
        {header + "bg \"a.png\",1 テキスト", "img[id=bg src=a.png] Text(テキスト) br"},
        {header + "locate 5,1:テキスト@", "Text(テキスト)"},
        {header + "; comment\n;", "TBNop( comment) TBNop()"},
        {header + "mov %0,1 ; set", "tb_let[calc=true name=save:i0 text=1 ]"},
    });
}

TEST(Statements, WaitsInTextGiveWhatTheWaitCommandGives) {
    expectCommands({
        {header + "!w500", "tb_wait[time=0.5]"},
        {header + "!d1500", "tb_wait[time=1.5]"},
        {header + "!w0\n!d20", "tb_wait[time=0] tb_wait[time=0.02]"},
        {header + "前!d200後", "Text(前) tb_wait[time=0.2] Text(後) br"},
        // Like every text control, a wait after the text keeps its line open.
        {header + "「やあ」!w500", "Text(「やあ」) tb_wait[time=0.5]"},
        {header + "!w500 ; pause", "tb_wait[time=0.5] TBNop( pause)"},
        // The text speed gives no command.
        {header + "!s60", ""},
        {header + "!s0テキスト", "Text(テキスト) br"},
        {header + "テキスト!s60", "Text(テキスト)"},
        // Without milliseconds the controls give nothing, as before.
        {header + "!w!d!s!sd", ""},
    });
    EXPECT_EQ(convert(header + "!w2500").document.toText(), convert(header + "wait 2500").document.toText());
}

// The parameters of a command word without a handler give nothing; what
// follows a ":" or the first token that is no parameter is handled as ever.
TEST(Statements, UnconvertedCommandsLeaveNothingBehind) {
    expectCommands({
        {header + "btnwait %0", ""},
        {header + "csvwrite $0,$1,%0", ""},
        {header + "btnwait %0:bgmstop", "tb_stopbgm"},
        {header + "quake 3,200 ;c", "TBNop(c)"},
        {header + "getparam %0, $1 , *a", ""},
        {header + "指定：chr\\などの", "Text(指定：) Text(などの) br"},
        {header + "foo %0 テキスト", "Text(テキスト) br"},
        {header + "foo bar:テキスト", "Text(テキスト) br"},
        // A background of one colour gives no picture; a string alias of the
        // word names a picture.
        {header + "bg white,10,500:stop", "tb_stop_allse"},
        {header + "bg #AACCDD,10,800 ;fade", "TBNop(fade)"},
        {"*define\nstralias white,\"w.png\"\ngame\n*start\nbg white,1", "img[id=bg src=w.png]"},
        // A caption held in a variable is known only when the script runs.
        {header + "caption $0:caption \"c\"", "TBNop(c)"},
        // Words of a command word's length and first and last bytes, short
        // and long, are no command either.
        {header + "bxm \"m.mid\":eed:ixput $0:sxlect \"A\",*a:caxtion \"c\":waveleop \"s.wav\":dwaveloxp 2,\"v.wav\"",
         ""},
        {header + "tablegotx %0,*a:tablegoto %0,*a", "A[cond=save:i0 == 0 href=#a]()"},
    });
}

// A condition never guards a document command it cannot carry: after a
// condition whose command is no jump, and after a conditional jump, the line
// gives only its comment's tb_nop, and a warning names the line.
TEST(Statements, ConditionalCommandsNeverBecomeUnconditional) {
    struct ConditionCase {
        std::string line;
        std::string commands;
        bool warned;
    };
    const std::vector<ConditionCase> cases = {
        {"if %51=0 mov %50,0:return", "TBNop()", true},
        {"if %0>2 add %2,21:cselbtn 1,2,\"x\"", "TBNop()", true},
        {"if %0==1 mov %1,2:end", "TBNop()", true},
        {"if %0==1 mov %1,2 ;set", "TBNop() TBNop(set)", true},
        {"if %0==1 stop", "TBNop()", true},
        {"if %0==1 goto *a:bgmstop", "A[cond=save:i0==1 href=#a]()", true},
        {"if %0==1 goto *a ;c", "A[cond=save:i0==1 href=#a]() TBNop(c)", false},
        {"if %0==1 goto *a", "A[cond=save:i0==1 href=#a]()", false},
        {"if %0==1 goto *a:テキスト!w500", "A[cond=save:i0==1 href=#a]()", true},
        {"notif %0==1 mov %1,2:end", "", true},
        {"notif %0==1 goto *a ;c", "TBNop(c)", true},
    };
    for (const auto& c : cases) {
        std::ostringstream warnings;
        const ForwardResult result =
            convertScriptToDocument(Options{}, nscr::toShiftJis(header + "テキスト\n" + c.line), &warnings);
        ASSERT_TRUE(result.outcome.converted()) << c.line << consoleReport(result.outcome);
        EXPECT_EQ(testing::describe(result.document.commands), "Text(テキスト) br" + (c.commands.empty() ? "" : " " + c.commands))
            << c.line;
        EXPECT_EQ(warnings.str(), c.warned ? "line 5: warning: the commands after the condition are left out (a "
                                             "document can only make a jump conditional)\n"
                                           : "")
            << c.line;
    }
}

// Script text that holds markup characters or characters XML does not allow
// reaches the document escaped: every page is well-formed XML (the convert
// helper has libxml2 check each one) and holds the value in this line.
TEST(WellFormed, MarkupAndControlCharactersFromTheScriptAreEscaped) {
    struct WrittenCase {
        std::string script;
        std::string line;  // a whole line of the written document
    };
    const std::string replacement = "\xEF\xBF\xBD";
    const std::vector<WrittenCase> cases = {
        {header + "if %0==1 && %1==2 goto *a", "\t\t\t<a cond=\"save:i0==1 &amp;&amp; save:i1==2\" href=\"#a\" />"},
        {header + "mov $0,\"a&b\"", "\t\t\t<tb_let text=\"a&amp;b\" calc=\"false\" name=\"save:s0\" />"},
        {header + "bg \"r&b.png\",1", "\t\t\t<img src=\"r&amp;b.png\" id=\"bg\" />"},
        {header + "input $0,\"A<B\",\"C\",8,0",
         "\t\t\t<input title=\"A&lt;B\" maxlength=\"8\" name=\"save:s0\" placeholder=\"C\" />"},
        {"stralias tb_body_x,\"E&F\"\ngame\n*start\n", "\t\t<h2 id=\"x\">E&amp;F</h2>"},
        {"stralias tb_body_title,\"<i>C</i> & D\"\ngame\n*start\n", "\t\t<h1>&lt;i&gt;C&lt;/i&gt; &amp; D</h1>"},
        {"stralias tb_head_title,\"T\x07\"\ngame\n*start\n", "\t  <title>T" + replacement + "</title>"},
        {header + ";form\x0C" "feed escape\x1B bell\x07",
         "\t\t\t<tb_nop>form" + replacement + "feed escape" + replacement + " bell" + replacement + "</tb_nop>"},
        {header + "bgm \"bell\x07.ogg\"",
         "\t\t\t<audio loop=\"true\" src=\"bell" + replacement + ".ogg\" autoplay=\"true\" id=\"bgm\" />"},
        {header + "mov $0,\"\x1B[1m\"", "\t\t\t<tb_let text=\"" + replacement + "[1m\" calc=\"false\" name=\"save:s0\" />"},
        {header + "select \"a<b & c\",*a", "\t\t\t\t\t<a href=\"#a\">a&lt;b &amp; c</a>"},
        {header + "caption \"x&y\"", "\t\t\t<tb_nop>x&amp;y</tb_nop>"},
    };
    for (const auto& c : cases) {
        Converted result = convert(c.script);
        ASSERT_EQ(result.exitCode, 0) << c.script << result.out;
        const std::string text = result.document.toText();
        EXPECT_NE(text.find("\r\n" + c.line + "\r\n"), std::string::npos) << c.script << "\n" << text;
    }
}

TEST(Statements, CommentsAndCaptionFollowNonop) {
    Options options;
    options.nonop = true;
    expectCommands(
        {
            {header + "; comment\nテキスト;c", "Text(テキスト) br"},
            {header + "caption \"c\"\nselect \"A\",*a", "Blank Nav{H1(c) A[href=#a](A)}"},
        },
        options);
}

TEST(ChoiceHeading, TakesTheTextLineJustBeforeIt) {
    const std::string select = "\nselect \"A\",*a";
    const std::string ruby = "<ruby><rb>漢字</rb><rp>(</rp><rt>かんじ</rt><rp>)</rp></ruby>";
    expectCommands({
        // The text line becomes the heading and is no longer written on its own.
        {header + "どうする？" + select, "Nav{H1(どうする？) A[href=#a](A)}"},
        {header + "どうする？@" + select, "Nav{H1(どうする？) A[href=#a](A)}"},
        {header + "前の行\nどうする？" + select, "Text(前の行) br Nav{H1(どうする？) A[href=#a](A)}"},
        {header + "(漢字/かんじ)を選ぶ" + select, "Nav{H1(" + ruby + "を選ぶ) A[href=#a](A)}"},
        {header + "値は%1です" + select, "Nav{H1(値は#{save:i1}です) A[href=#a](A)}"},
        // Anything but text and ruby before the last command keeps the heading away.
        {header + "bg \"a.png\",1 テキスト" + select,
         "img[id=bg src=a.png] Text(テキスト) br Nav{A[href=#a](A)}"},
        {header + "テキスト;c" + select, "Text(テキスト) br TBNop(c) Nav{A[href=#a](A)}"},
        // A text line that ends in another command keeps it: the heading would
        // remove that command with the text.
        {header + "テキスト:bgmstop" + select, "Text(テキスト) tb_stopbgm Nav{A[href=#a](A)}"},
        {header + "テキスト@;c" + select, "Text(テキスト) TBNop(c) Nav{A[href=#a](A)}"},
        {header + "テキスト@(漢字/かんじ)" + select, "Nav{H1(テキスト" + ruby + ") A[href=#a](A)}"},
        // A line without text gives the run's caption; nothing is removed.
        {header + "select \"A\",*a", "Nav{H1(" + defaultCaption + ") A[href=#a](A)}"},
        {header + ";c" + select, "TBNop(c) Nav{H1(" + defaultCaption + ") A[href=#a](A)}"},
        {header + "   " + select, "Nav{H1(" + defaultCaption + ") A[href=#a](A)}"},
        {header + "bgmstop" + select, "tb_stopbgm Nav{H1(" + defaultCaption + ") A[href=#a](A)}"},
        {header + "*label" + select, "br[id=label] Nav{H1(" + defaultCaption + ") A[href=#a](A)}"},
        {header + "テキスト" + select + select,
         "Nav{H1(テキスト) A[href=#a](A)} Nav{H1(" + defaultCaption + ") A[href=#a](A)}"},
        {header + "caption \"Chapter 1\"" + select, "TBNop(Chapter 1) Nav{H1(Chapter 1) A[href=#a](A)}"},
        {header + "caption \"X\"\nテキスト" + select, "TBNop(X) Nav{H1(テキスト) A[href=#a](A)}"},
        // Only a choice block that is the line's first command gets a heading.
        {header + "テキスト\nbgmstop:select \"A\",*a", "Text(テキスト) br tb_stopbgm Nav{A[href=#a](A)}"},
        {header + "テキスト\nselect \"A\",*a:select \"B\",*b",
         "Nav{H1(テキスト) A[href=#a](A)} Nav{A[href=#b](B)}"},
    });
}

TEST(ChoiceHeading, AnEmptyLineEndsTheConnectionToTheTextLine) {
    const std::string select = "select \"A\",*a";
    expectCommands({
        {header + "テキスト\n\n" + select,
         "Text(テキスト) br Blank Nav{H1(" + defaultCaption + ") A[href=#a](A)}"},
        {header + "テキスト@\n\n\n" + select,
         "Text(テキスト) Blank Blank Nav{H1(" + defaultCaption + ") A[href=#a](A)}"},
        {header + "テキスト\n\r\n" + select,
         "Text(テキスト) br Blank Nav{H1(" + defaultCaption + ") A[href=#a](A)}"},
        // A caption set before the empty line still heads the block.
        {header + "caption \"C\"\nテキスト\n\n" + select, "TBNop(C) Text(テキスト) br Blank Nav{H1(C) A[href=#a](A)}"},
    });
}

TEST(Options, UnderlineOfTheRunAndOfTheDefinitionSection) {
    struct UnderlineCase {
        std::int32_t option;
        std::string definition;
        std::string yoko;
    };
    const std::vector<UnderlineCase> cases = {
        {480, "", "2"},
        {600, "", "5"},
        {720, "", "8"},
        {480, "underline 720\n", "8"},
        {720, "underline 0\n", "2"},
    };
    for (const auto& c : cases) {
        Options options;
        options.underline = c.option;
        expectCommands({{"*define\n" + c.definition + "game\nunderline 720\n*start\nld c,\"b.png\",1",
                         "fg[id=1 src=b.png tate_pos=2 yoko_pos=" + c.yoko + "]"}},
                       options);
    }
}

TEST(Failures, AFailingLineIsReportedWithItsTokens) {
    struct FailureCase {
        std::string script;
        std::string report;  // UTF-8; compared after conversion to the code page
    };
    const std::vector<FailureCase> cases = {
        {header + "テキスト\nselect \"A\"\nテキスト",
         "line 5: 次のパラメータが必要です\nselect\n \n\"A\"\n"},
        {"*define\neffect 1,2\ngame", "line 2: パラメータが不正です\neffect\n \n1\n,\n2\n"},
        {"*define\r\ngame\r*start\r\n\r\n  caption  ;c", "line 5: パラメータが不正です\n  \ncaption\n  \n;c\n"},
        {header + "テキスト %%1", "line 4: 変数番号参照には対応していません\nテキスト\n \n%%1\n"},
        {header + "mov %0,$1", "8:(2):$1line 4: 意図しないコードがあります\nmov\n \n%0\n,\n$1\n"},
        {header + "ld x,\"b.png\",1", "line 4: 不正な位置です:x\nld\n \nx\n,\n\"b.png\"\n,\n1\n"},
    };
    for (const auto& c : cases) {
        Converted result = convert(c.script);
        EXPECT_EQ(result.exitCode, 10) << c.script;
        EXPECT_EQ(result.out, nscr::toShiftJis(c.report)) << c.script;
        EXPECT_TRUE(result.document.commands.empty()) << c.script;
    }
}

TEST(Failures, NumberConversionErrorsAreLineErrorsToo) {
    for (const std::string& script : {header + "\nwait 99999999999", std::string("*define\nunderline 3000000000\ngame")}) {
        Converted result = convert(script);
        EXPECT_EQ(result.exitCode, 10) << script;
        const std::string line = script.starts_with("*define\nunderline") ? "line 2: " : "line 5: ";
        EXPECT_TRUE(result.out.starts_with(line)) << result.out;
        const std::string number = script.starts_with("*define\nunderline") ? "3000000000" : "99999999999";
        EXPECT_TRUE(result.out.ends_with("\n \n" + number + "\n")) << result.out;
    }
}

TEST(Failures, TokenizerErrorsStopTheRunBeforeAnyLineIsConverted) {
    // Line 4 could not be converted either, but the tokenizer error of line 5 comes first.
    const std::string script = header + "select\n(あい\n%\n";
    const ForwardResult result = convertScriptToDocument(Options{}, nscr::toShiftJis(script));
    EXPECT_EQ(result.outcome.status, ForwardOutcome::Status::lineNotTokenized);
    EXPECT_EQ(result.outcome.lineNumber, 5u);
    EXPECT_EQ(result.outcome.message, "bad ruby format");
    EXPECT_TRUE(result.outcome.tokens.empty());
    EXPECT_EQ(exitCodeOf(result.outcome), 1);
    EXPECT_EQ(consoleReport(result.outcome), "error: 4: bad ruby format\n");
}

TEST(Failures, ATokenizerErrorAfterAFailingLineHidesItsReport) {
    // Line 4 fails after its handler has printed the rejected token; line 6
    // cannot be tokenized, and only that error leaves the run.
    const std::string script = header + "mov %0,%1\nテキスト\n(あい\n";
    const ForwardResult result = convertScriptToDocument(Options{}, nscr::toShiftJis(script));
    EXPECT_EQ(result.outcome.status, ForwardOutcome::Status::lineNotTokenized);
    EXPECT_EQ(result.outcome.lineNumber, 6u);
    EXPECT_FALSE(result.outcome.rejected);
}

TEST(Failures, TokenizerErrorIsTheOneTokenizeRaises) {
    const std::vector<std::string> lines = {"ok", "", "あ", "bad #12", "(あい"};
    std::string script;
    for (const auto& line : lines) script += line + "\r\n";
    std::string expected;
    try {
        nscr::tokenize(std::vector<std::string_view>(lines.begin(), lines.end()));
    } catch (const nscr::TokenizeError& e) {
        expected = e.what();
    }
    ASSERT_TRUE(expected.starts_with("3: ")) << expected;
    const ForwardResult result = convertScriptToDocument(Options{}, nscr::toShiftJis(script));
    ASSERT_EQ(result.outcome.status, ForwardOutcome::Status::lineNotTokenized);
    EXPECT_EQ(std::to_string(result.outcome.lineNumber - 1) + ": " + result.outcome.message, expected);
}

TEST(Input, ANulByteEndsTheScript) {
    std::string bytes = nscr::toShiftJis(header + "テキスト\n");
    bytes += std::string("\0", 1) + "(あい\n";
    ForwardResult result = convertScriptToDocument(Options{}, bytes);
    EXPECT_TRUE(result.outcome.converted());
    EXPECT_EQ(testing::describe(result.document.commands), "Text(テキスト) br");
}

TEST(ExampleScenario, ConvertsToItsCheckedInDocument) {
    const std::filesystem::path source(SCENEPORT_SOURCE_DIR);
    const std::filesystem::path example = source / "examples" / "scenario";
    const std::string script = common::readWholeFile(example / "00.txt");
    const std::string expected = common::readWholeFile(example / "main.html");
    ForwardResult result = convertScriptToDocument(Options{}, script);
    ASSERT_TRUE(result.outcome.converted()) << consoleReport(result.outcome);
    EXPECT_EQ(result.document.toText(), expected);
    EXPECT_EQ(testing::xmlWellFormednessError(expected), "");
    // The end-to-end case converts copies of the same two files.
    const std::filesystem::path e2e = source / "tests" / "e2e" / "cases" / "fwd-example";
    EXPECT_EQ(common::readWholeFile(e2e / "input" / "00.txt"), script);
    EXPECT_EQ(common::readWholeFile(e2e / "files" / "main.html"), expected);
}

// The example's script cut at its start label: the settings and the body.
std::pair<std::string, std::string> exampleParts() {
    const std::string script =
        common::readWholeFile(std::filesystem::path(SCENEPORT_SOURCE_DIR) / "examples" / "scenario" / "00.txt");
    const std::string start = "*start\r\n";
    const std::size_t body = script.find(start) + start.size();
    return {script.substr(0, body), script.substr(body)};
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A script larger than a piece (a quarter of a megabyte) is decoded and split
// a piece at a time: each
// copy of a body (led by an empty line, so that copies do not reach into each
// other) gives the commands of a single copy, whatever line ends it uses and
// wherever the pieces are cut.
TEST(LargeScript, GivesTheCommandsOfEachCopy) {
    const auto [settings, exampleBody] = exampleParts();
    // A lead byte cut by the line end decodes to one replacement character.
    const std::string body = "\r\n" + exampleBody + "\x82\xa0\x82\r\n";
    for (const std::string lineEnd : {"\r\n", "\n", "\r"}) {
        const std::string copy = replaceAll(body, "\r\n", lineEnd);
        const ForwardResult single = convertScriptToDocument(Options{}, settings + copy);
        ASSERT_TRUE(single.outcome.converted()) << consoleReport(single.outcome);
        const std::string one = testing::describe(single.document.commands);
        ASSERT_NE(one.find("Text(あ\xEF\xBF\xBD)"), std::string::npos) << one;

        std::string script = settings;
        std::string expected;
        const int copies = static_cast<int>((std::size_t{600} << 10) / copy.size());
        for (int i = 0; i < copies; ++i) {
            script += copy;
            expected += (i ? " " : "") + one;
        }
        const ForwardResult many = convertScriptToDocument(Options{}, script);
        ASSERT_TRUE(many.outcome.converted()) << consoleReport(many.outcome);
        EXPECT_TRUE(testing::describe(many.document.commands) == expected);
        // A NUL byte far into the script ends it: a malformed line after it
        // is never read.
        const ForwardResult cut =
            convertScriptToDocument(Options{}, script + std::string(1, '\0') + "(" + nscr::toShiftJis("あい") + lineEnd);
        EXPECT_TRUE(testing::describe(cut.document.commands) == expected);
    }
}

// The decoded text of a piece is written over the last piece's in storage
// kept for the run, which a long piece grows and the pieces after it, short
// again, make anew: the copies after a line longer than many pieces give
// the commands of a single copy, as do those before it.
TEST(LargeScript, PiecesAfterALongLineGiveTheirOwnCommands) {
    const auto [settings, exampleBody] = exampleParts();
    const std::string copy = "\r\n" + exampleBody;
    const ForwardResult single = convertScriptToDocument(Options{}, settings + copy);
    ASSERT_TRUE(single.outcome.converted()) << consoleReport(single.outcome);
    const std::string one = testing::describe(single.document.commands);

    std::string longLine;
    while (longLine.size() < (std::size_t{3} << 20)) longLine += "\xb1\x82\xa0";  // ｱあ
    const ForwardResult alone = convertScriptToDocument(Options{}, settings + "\r\n" + longLine + "\r\n");
    ASSERT_TRUE(alone.outcome.converted()) << consoleReport(alone.outcome);
    const std::string lineCommands = testing::describe(alone.document.commands);

    std::string script = settings;
    std::string copies, expected;
    const int count = static_cast<int>((std::size_t{600} << 10) / copy.size());
    for (int i = 0; i < count; ++i) {
        copies += copy;
        expected += (i ? " " : "") + one;
    }
    script += copies + "\r\n" + longLine + "\r\n" + copies;
    expected += " " + lineCommands + " " + expected;
    const ForwardResult many = convertScriptToDocument(Options{}, script);
    ASSERT_TRUE(many.outcome.converted()) << consoleReport(many.outcome);
    EXPECT_TRUE(testing::describe(many.document.commands) == expected);
}

// The program run on a script, so that the document is written or printed by
// the entry that owns both ends: the script is the input 00.txt beside it.
class ConvertScript : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() /
                     ("sceneport_test_converter_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                      "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    // The exit code; `printed` receives standard output.
    int run(const std::string& script, std::vector<std::string> options, std::string& printed) {
        common::writeFileAtomically(directory_ / "00.txt", script);
        options.insert(options.begin(), {"sceneport", "00.txt"});
        std::ostringstream out;
        const int exitCode = runCommandLine(options, out, warnings, defaultConversions(), directory_.string());
        printed = out.str();
        return exitCode;
    }

    std::string output() const { return (directory_ / "main.html").string(); }

    std::filesystem::path directory_;
    std::ostringstream warnings;
};

const std::string documentScript =
    "*define\r\nstralias tb_head_title,\"T&1\"\r\nstralias tb_body_title,\"章\"\r\ngame\r\n*start\r\n"
    "bg \"a.png\",1\r\nこんにちは\r\n\r\nend\r\n";

const std::string documentText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<html>\r\n"
    "\t<head>\r\n"
    "\t  <title>T&amp;1</title>\r\n"
    "\t</head>\r\n"
    "\t<body>\r\n"
    "\t\t<h1>章</h1>\r\n"
    "\t\t<div id=\"contents\">\r\n"
    "\t\t\t<img src=\"a.png\" id=\"bg\" />\r\n"
    "\t\t\tこんにちは<br />\r\n"
    "\t\r\n"
    "\t\t\t<tb_close />\r\n"
    "\t\t</div>\r\n"
    "\t</body>\r\n"
    "</html>\r\n";

TEST_F(ConvertScript, WritesTheDocumentInUtf8) {
    std::string printed;
    EXPECT_EQ(run(nscr::toShiftJis(documentScript), {}, printed), 0);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(common::readWholeFile(output()), documentText);
}

TEST_F(ConvertScript, PrintsTheDocumentInTheCodePageInstead) {
    std::string printed;
    EXPECT_EQ(run(nscr::toShiftJis(documentScript), {"-p"}, printed), 0);
    EXPECT_EQ(printed, nscr::toShiftJis(documentText) + "\n");
    EXPECT_FALSE(std::filesystem::exists(output()));
}

// The document streamed into the sink, the file and the console has the
// bytes of toText, for documents small and large, so that the pieces written
// cross every kind of command and the removal of a text line taken as a
// choice heading.
TEST_F(ConvertScript, WritesTheBytesOfToText) {
    const auto [settings, body] = exampleParts();
    std::vector<std::string> scripts = {"", "*define\r\ngame\r\n", settings, settings + body, documentScript};
    std::string large = settings;
    while (large.size() < (std::size_t{600} << 10)) large += "\r\n" + body;
    scripts.push_back(large);
    for (const std::string& script : scripts) {
        const ForwardResult result = convertScriptToDocument(Options{}, script);
        ASSERT_TRUE(result.outcome.converted()) << consoleReport(result.outcome);
        const std::string expected = result.document.toText();
        EXPECT_EQ(testing::xmlWellFormednessError(expected), "") << script.size();

        std::string streamed;
        common::StringSink sink(streamed);
        EXPECT_TRUE(convertScript(Options{}, script, sink, &warnings).converted());
        EXPECT_TRUE(streamed == expected) << script.size();

        std::string printed;
        EXPECT_EQ(run(script, {}, printed), 0);
        EXPECT_TRUE(common::readWholeFile(output()) == expected) << script.size();
        EXPECT_EQ(printed, "");
        EXPECT_EQ(run(script, {"-p"}, printed), 0);
        EXPECT_TRUE(printed == nscr::toShiftJis(expected) + "\n") << script.size();
    }
}

// A run that stops after much of the document was written to the temporary
// file leaves no file behind and an existing output as it was.
TEST_F(ConvertScript, AFailureAfterLargeOutputLeavesNoTrace) {
    const auto [settings, body] = exampleParts();
    std::string good = settings;
    while (good.size() < (std::size_t{600} << 10)) good += "\r\n" + body;
    for (const bool existing : {false, true}) {
        if (existing) common::writeFileAtomically(output(), "old");
        std::string printed;
        // The failing line's report is made before the many lines after it
        // are read (and checked by the tokenizer).
        EXPECT_EQ(run(good + "wait\r\n" + good, {"--output=" + output()}, printed), 10);
        EXPECT_TRUE(printed.ends_with(": " + nscr::toShiftJis("パラメータが不正です") + "\nwait\n")) << printed;
        EXPECT_EQ(run(good + "(" + nscr::toShiftJis("あい") + "\r\n", {"--output=" + output()}, printed), 1);
        EXPECT_TRUE(printed.starts_with("error: ")) << printed;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory_)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected =
            existing ? std::vector<std::string>{"00.txt", "main.html"} : std::vector<std::string>{"00.txt"};
        EXPECT_EQ(names, expected);
        if (existing) {
            EXPECT_EQ(common::readWholeFile(output()), "old");
        }
    }
}

TEST_F(ConvertScript, AFailingLineLeavesTheOutputFileAlone) {
    common::writeFileAtomically(output(), "old");
    for (bool print : {false, true}) {
        std::string printed;
        std::vector<std::string> options = {"--output=" + output()};
        if (print) options.push_back("-p");
        EXPECT_EQ(run(nscr::toShiftJis(header + "テキスト\nwait\n"), options, printed), 10);
        EXPECT_EQ(printed, nscr::toShiftJis("line 5: パラメータが不正です\nwait\n"));
        EXPECT_EQ(common::readWholeFile(output()), "old");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_), std::filesystem::directory_iterator()), 2);
}

}  // namespace
}  // namespace sceneport
