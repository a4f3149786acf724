// library: sceneport_cli
#include "sceneport/script_walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "console_report.h"
#include "forward_commands.h"
#include "import/nscr/charset.h"
#include "sceneport/command_sinks.h"
#include "sceneport/converter.h"
#include "xml_check.h"

namespace sceneport {
namespace {

const std::string header = "*define\ngame\n*start\n";
const std::string defaultCaption = Options{}.caption;

Options keepingGoing() {
    Options options;
    options.keepGoing = true;
    return options;
}

// The numbers of the kept lines, "5 7", with "!" after a line the tokenizer refused.
std::string keptLineNumbers(const ForwardOutcome& outcome) {
    std::string numbers;
    for (const RefusedLine& line : outcome.keptLines) {
        if (!numbers.empty()) numbers += " ";
        numbers += std::to_string(line.lineNumber);
        if (line.reason == RefusedLine::Reason::notTokenized) numbers += "!";
    }
    return numbers;
}

struct KeepCase {
    std::string script;    // UTF-8, handed over in the code page
    std::string commands;  // described
    std::string kept;      // keptLineNumbers
};

// Keeping going, a refused line is a tb_nop holding the line as written, in
// the place of the line and of whatever the line had made before it failed;
// every other line converts as without the option.
TEST(KeepGoing, RefusedLinesBecomeTbNopInTheirPlace) {
    const std::vector<KeepCase> cases = {
        {header + "テキスト\nwait x\nbgmstop\nld x,\"a.png\",1",
         "Text(テキスト) br TBNop(wait x) tb_stopbgm TBNop(ld x,\"a.png\",1)", "5 7"},
        // The commands the line made before its failing statement are dropped.
        {header + "bgmstop:テキスト:wait x", "TBNop(bgmstop:テキスト:wait x)", "4"},
        // A tokenizer error, before and after a handler's error.
        {header + "テキスト%\nwait x\n(かな", "TBNop(テキスト%) TBNop(wait x) TBNop((かな)", "4! 5 6!"},
        // The definition section: the line waits for the settings to be complete.
        {"*define\nnumalias x\neffect 1\ngame\n*start\nテキスト", "TBNop(numalias x) TBNop(effect 1) Text(テキスト) br",
         "2 3"},
        {"*define\nnumalias x\ngame\n", "TBNop(numalias x)", "2"},
        // Between "game" and "*start".
        {"*define\ngame\n!x\n*start\nテキスト", "TBNop(!x) Text(テキスト) br", "3!"},
        // Markup characters are the writer's to escape.
        {header + "wait \"<&>\"", "TBNop(wait \"<&>\")", "4"},
        // A clean script keeps nothing.
        {header + "テキスト\nbgmstop", "Text(テキスト) br tb_stopbgm", ""},
    };
    for (const auto& c : cases) {
        const ForwardResult result = convertScriptToDocument(keepingGoing(), nscr::toShiftJis(c.script));
        ASSERT_TRUE(result.outcome.documentWritten()) << c.script;
        EXPECT_EQ(testing::describe(result.document.commands), c.commands) << c.script;
        EXPECT_EQ(keptLineNumbers(result.outcome), c.kept) << c.script;
        EXPECT_EQ(exitCodeOf(result.outcome), c.kept.empty() ? 0 : 10) << c.script;
        EXPECT_EQ(testing::xmlWellFormednessError(result.document.toText()), "") << c.script;
    }
}

// A refused line leaves no state behind: a caption it set does not head a
// later choice block, and a choice block after it takes no heading from the
// line before the refused one.
TEST(KeepGoing, ARefusedLineLeavesNoStateAndNoHeading) {
    const std::string select = "\nselect \"A\",*a";
    const std::string nav = "Nav{H1(" + defaultCaption + ") A[href=#a](A)}";
    const std::vector<KeepCase> cases = {
        {header + "caption \"C\":wait x" + select, "TBNop(caption \"C\":wait x) " + nav, "4"},
        {header + "caption \"C\"\ncaption \"D\":wait x" + select,
         "TBNop(C) TBNop(caption \"D\":wait x) Nav{H1(C) A[href=#a](A)}", "5"},
        {header + "テキスト\nwait x" + select, "Text(テキスト) br TBNop(wait x) " + nav, "5"},
        // A refused choice block leaves the text line before it on its own.
        {header + "テキスト\nselect \"A\"", "Text(テキスト) br TBNop(select \"A\")", "5"},
        {header + "テキスト\nselect \"A\"" + select, "Text(テキスト) br TBNop(select \"A\") " + nav, "5"},
    };
    for (const auto& c : cases) {
        const ForwardResult result = convertScriptToDocument(keepingGoing(), nscr::toShiftJis(c.script));
        EXPECT_EQ(testing::describe(result.document.commands), c.commands) << c.script;
        EXPECT_EQ(keptLineNumbers(result.outcome), c.kept) << c.script;
    }
}

// The report of a run that kept lines is that of each line, in turn, as a
// run without the option reports its one line; without tb_nop (--nonop) the
// lines are still reported.
TEST(KeepGoing, EveryKeptLineIsReportedAsTheFirstOneWouldBe) {
    const std::string script = header + "テキスト\nwait x\nテキスト%\nmov %0,$1";
    std::string expected;
    for (const std::string& cut : {header + "テキスト\nwait x", header + "テキスト\n\nテキスト%",
                                   header + "テキスト\n\n\nmov %0,$1"}) {
        const ForwardResult alone = convertScriptToDocument(Options{}, nscr::toShiftJis(cut));
        ASSERT_FALSE(alone.outcome.documentWritten()) << cut;
        expected += consoleReport(alone.outcome);
    }
    for (const bool nonop : {false, true}) {
        Options options = keepingGoing();
        options.nonop = nonop;
        const ForwardResult result = convertScriptToDocument(options, nscr::toShiftJis(script));
        EXPECT_EQ(consoleReport(result.outcome), expected);
        EXPECT_EQ(keptLineNumbers(result.outcome), "5 6! 7");
        EXPECT_EQ(exitCodeOf(result.outcome), 10);
        EXPECT_EQ(testing::describe(result.document.commands),
                  nonop ? "Text(テキスト) br" : "Text(テキスト) br TBNop(wait x) TBNop(テキスト%) TBNop(mov %0,$1)");
    }
}

std::string repeated(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
}

std::string describeForward(const Options& options, const std::string& script) {
    const ForwardResult result = convertScriptToDocument(options, nscr::toShiftJis(script));
    EXPECT_TRUE(result.outcome.documentWritten()) << script;
    return testing::describe(result.document.commands);
}

// A long line that can be no heading goes to the sink while it is converted
// (not when a refused line is to be kept, which undoes its commands): the
// commands, their order and the headings of choice blocks stay those the
// whole line would give. A piece of each description shows the heading.
TEST(LongLines, CommandsHandedOverEarlyKeepTheirPlaceAndHeadings) {
    const std::string select = "\nselect \"A\",*a";
    const std::string waits = "wait 1" + repeated(":wait 1", 199);
    const std::string texts = "あ" + repeated("%0", 199);
    const std::string choices = "select \"A\",*a" + repeated(",\"B\",*a", 199);
    struct Case {
        std::string body;
        std::string piece;  // of the description
    };
    const std::vector<Case> cases = {
        // The line before a long line that is no heading is written first.
        {"テキスト\n" + waits + select, "tb_wait[time=0.001] Nav{A[href=#a](A)}"},
        {waits + "\nテキスト" + select, "tb_wait[time=0.001] Nav{H1(テキスト) A[href=#a](A)}"},
        {waits + "\n\n" + select, "Nav{H1(" + defaultCaption + ") A[href=#a](A)}"},
        {waits + "\n" + waits + select, "tb_wait[time=0.001] Nav{A[href=#a](A)}"},
        // Text first, then a command: no heading.
        {texts + ":wait 1:" + waits + select, "tb_wait[time=0.001] Nav{A[href=#a](A)}"},
        // Text only, however long, may still be a heading.
        {texts + select, "Nav{H1(あ" + repeated("#{save:i0}", 199) + ") A[href=#a](A)}"},
        // A choice block first: its heading is settled when the line is over.
        {"テキスト\nselect \"A\",*a:" + waits, "br[id=a] Nav{H1(テキスト) A[href=#a](A)} tb_wait"},
        {"テキスト\nselect \"A\",*a:" + waits + select, "tb_wait[time=0.001] Nav{A[href=#a](A)}"},
        {"\nselect \"A\",*a:" + waits, "Blank Nav{H1(" + defaultCaption + ") A[href=#a](A)} tb_wait"},
        {"tablegoto %0" + repeated(",*a", 200) + select, "A[cond=save:i0 == 199 href=#a]() Nav{A[href=#a](A)}"},
        {"テキスト\n" + repeated("(漢字/かんじ)", 100) + ":wait 1" + select, "tb_wait[time=0.001] Nav{A[href=#a](A)}"},
        // A long line of text only waits in compact form: it comes back whole,
        // as the heading or as itself, rubies and every kind of variable
        // included.
        {repeated("(漢字/かんじ)$1%200", 100) + select,
         "Nav{H1(" + repeated("<ruby><rb>漢字</rb><rp>(</rp><rt>かんじ</rt><rp>)</rp></ruby>#{save:s1}#{sys:i200}", 100) +
             ") A[href=#a](A)}"},
        {texts + "\nテキスト" + select, "Text(#{save:i0}) br Nav{H1(テキスト) A[href=#a](A)}"},
        {texts + "\n" + texts + "\n\n" + select, "Text(#{save:i0}) br Text(あ) Text(#{save:i0})"},
        {texts + "select \"A\",*a", "Text(#{save:i0}) Nav{A[href=#a](A)}"},
        {texts + ";note" + select, "Text(#{save:i0}) br TBNop(note) Nav{A[href=#a](A)}"},
        // A long choice block that starts its line goes out as it is read:
        // the next block after it alone on its line takes the caption, one
        // after it and more commands takes no heading.
        {choices + "\n" + choices + "\n" + choices + ":wait 1" + select,
         "Nav{H1(" + defaultCaption + ") A[href=#a](A) A[href=#a](B) A[href=#a](B)"},
        {"テキスト\n" + choices + ":wait 1" + select,
         "br[id=a] Nav{H1(テキスト) A[href=#a](A) A[href=#a](B)"},
        {"テキスト\n" + choices + ":wait 1" + select, "A[href=#a](B)} tb_wait[time=0.001] Nav{A[href=#a](A)}"},
        {repeated("(漢字/かんじ)", 100) + "\n" + choices + "\n" + choices,
         "Nav{H1(" + repeated("<ruby><rb>漢字</rb><rp>(</rp><rt>かんじ</rt><rp>)</rp></ruby>", 100) +
             ") A[href=#a](A) A[href=#a](B)"},
    };
    Options keep = keepingGoing();
    for (const auto& c : cases) {
        const std::string script = header + "*a\n" + c.body;
        const std::string early = describeForward(Options{}, script);
        EXPECT_EQ(early, describeForward(keep, script)) << c.body.substr(0, 40);
        EXPECT_NE(early.find(c.piece), std::string::npos) << c.body.substr(0, 40) << "\n" << early.substr(0, 300) << "\n" << early.substr(early.size() - std::min<std::size_t>(early.size(), 200));
    }
}

// The document written as the commands come has the bytes of the document
// made whole, a choice block's heading included, for a text line before the
// block of about as many commands as go to the sink in one batch and of many
// more, with a heading short or too long to be held as one string (it is then
// written from the line a piece at a time), keeping going or not.
TEST(LongLines, TheWrittenDocumentIsTheDocumentMadeWhole) {
    const std::string rubyTitle =
        "&lt;ruby&gt;&lt;rb&gt;漢字&lt;/rb&gt;&lt;rp&gt;(&lt;/rp&gt;&lt;rt&gt;かんじ&lt;/rt&gt;&lt;rp&gt;)&lt;/rp&gt;&lt;/ruby&gt;";
    struct Line {
        std::string text;
        std::string heading;  // as the document writes it
    };
    std::vector<Line> lines;
    for (const int n : {62, 63, 64, 65, 66, 7000}) lines.push_back({"あ" + repeated("%0", n), "あ" + repeated("#{save:i0}", n)});
    for (const int n : {63, 64, 65, 3000})
        lines.push_back({repeated("(漢字/かんじ)%1", n), repeated(rubyTitle + "#{save:i1}", n)});
    lines.push_back({repeated("本文", 12000), repeated("本文", 12000)});  // one text of 72 KB
    const std::vector<std::string> blocks = {
        "select \"A\",*a",
        "select \"A\",*a" + repeated(",\"B\",*a", 199),
        "select \"A\",*a:wait 1" + repeated(":wait 1", 199),
    };
    for (const auto& line : lines) {
        for (const auto& block : blocks) {
            const std::string script = header + "*a\n" + line.text + "\n" + block + "\n" + block + "\nend";
            for (const Options& options : {Options{}, keepingGoing()}) {
                const ForwardResult whole = convertScriptToDocument(options, nscr::toShiftJis(script));
                ASSERT_TRUE(whole.outcome.documentWritten()) << script.substr(0, 60);
                const std::string expected = whole.document.toText();
                std::string written;
                common::StringSink sink(written);
                EXPECT_TRUE(convertScript(options, nscr::toShiftJis(script), sink).documentWritten());
                EXPECT_TRUE(written == expected) << line.text.size() << " " << block.substr(0, 20);
                EXPECT_NE(written.find("<h1>" + line.heading + "</h1>\r\n"), std::string::npos)
                    << line.text.size() << " " << block.substr(0, 20);
                EXPECT_EQ(testing::xmlWellFormednessError(written), "");
            }
        }
    }
}

// The run's commands are made again from those the sink let go, but none
// made from a long line is: whatever a long text, comment or choice block's
// heading held, converted or refused and kept, every command handed out
// afterwards is as short as the short lines made it.
TEST(LongLines, NoCommandMadeAfterwardsKeepsTheStorageOfALongLine) {
    const std::string longText = repeated("本文", 2000);
    const std::vector<std::string> longLines = {
        longText,
        ";" + longText,
        longText + "\nselect \"A\",*a",
        "wait 1:" + longText,
        // A line of many commands, whose texts wait in compact form.
        longText + repeated("%0", 100),
        longText + repeated("%0", 100) + "\nselect \"A\",*a",
        // Refused when kept going, after its text was made.
        longText + ":wait x",
    };
    for (const auto& longLine : longLines) {
        ForwardRun run(keepingGoing());
        std::string written;
        common::StringSink bytes(written);
        TextSink sink(bytes);
        ScriptWalker walker(run, sink);
        const std::string script = header + "*a\n" + longLine + "\nshort:;short\nselect \"B\",*a\nend";
        std::size_t number = 0;
        for (std::size_t begin = 0; begin <= script.size();) {
            const std::size_t end = std::min(script.find('\n', begin), script.size());
            const std::string line = script.substr(begin, end - begin);
            try {
                walker.handle(nscr::LineTokens(line), ++number);
            } catch (const std::exception&) {
                walker.keep(line);
            }
            begin = end + 1;
        }
        walker.finish();
        sink.finish();
        ASSERT_NE(written.find(longText), std::string::npos) << longLine.substr(0, 20);
        for (int made = 0; made < 20; ++made) {
            EXPECT_LT(run.commands.make<talebook::Text>()->text().capacity(), longText.size()) << longLine.substr(0, 20);
            EXPECT_LT(run.commands.make<talebook::TBNop>()->text().capacity(), longText.size()) << longLine.substr(0, 20);
            EXPECT_LT(run.commands.make<talebook::H1>()->text().capacity(), longText.size()) << longLine.substr(0, 20);
        }
    }
}

// Keeping going, a line too long to wait whole goes to the sink as it is
// converted, once a first conversion showed that it converts: it gives the
// commands it gives without the option, and the document is written as it
// is made whole. A long line refused anywhere, even at its end, is kept as a
// tb_nop with no command of its own written, and leaves the caption as it was.
TEST(KeepGoing, ALongLineLeavesOnlyWhenItConverts) {
    const std::string waits = "wait 1" + repeated(":wait 1", 3000);
    const std::string choices = "select \"A\",*a" + repeated(",\"B\",*a", 2000);
    struct Case {
        std::string line;
        bool refused;
    };
    const std::vector<Case> cases = {
        {waits, false},
        {"caption \"X\":" + waits, false},
        {"あ" + repeated("%0", 9000), false},
        {choices, false},
        {"tablegoto %0" + repeated(",*a", 6000), false},
        {"quake 1:" + waits, false},  // a word of no command first
        {waits + ":wait", true},
        {"quake 1:" + waits + ":wait", true},
        {"caption \"X\":" + waits + ":wait", true},
        {"あ" + repeated("%0", 9000) + ":wait", true},
        {choices + ",\"B\"", true},
    };
    for (const auto& c : cases) {
        const std::string script = header + "*a\nテキスト\n" + c.line + "\n\nselect \"A\",*a\nend";
        const ForwardResult kept = convertScriptToDocument(keepingGoing(), nscr::toShiftJis(script));
        ASSERT_TRUE(kept.outcome.documentWritten()) << c.line.substr(0, 30);
        EXPECT_EQ(keptLineNumbers(kept.outcome), c.refused ? "6" : "") << c.line.substr(0, 30);
        const std::string described = testing::describe(kept.document.commands);
        if (c.refused) {
            EXPECT_TRUE(described == "br[id=a] Text(テキスト) br TBNop(" + c.line + ") Blank Nav{H1(" + defaultCaption +
                                         ") A[href=#a](A)} tb_close")
                << c.line.substr(0, 30) << "\n" << described.substr(0, 200);
        } else {
            EXPECT_TRUE(described == describeForward(Options{}, script)) << c.line.substr(0, 30);
        }
        std::string written;
        common::StringSink sink(written);
        EXPECT_TRUE(convertScript(keepingGoing(), nscr::toShiftJis(script), sink).documentWritten());
        EXPECT_TRUE(written == kept.document.toText()) << c.line.substr(0, 30);
    }
}

// Keeping going, a long line converted a second time lets its commands go to
// the sink only while it is: a long line after it that is refused still
// writes none of its own, whatever line came between them.
TEST(KeepGoing, ALongLineAfterOneConvertedTwiceWaitsAgain) {
    const std::string waits = "wait 1" + repeated(":wait 1", 3000);
    const std::vector<std::string> between = {"", "bgmstop\n", "テキスト\n", "\n"};
    const std::vector<std::string> refused = {waits + ":wait", "caption \"X\":" + waits + ":wait"};
    for (const std::string& middle : between) {
        for (const std::string& line : refused) {
            const std::string before = header + waits + "\n" + middle;
            const std::string script = before + line + "\nend";
            const ForwardResult kept = convertScriptToDocument(keepingGoing(), nscr::toShiftJis(script));
            ASSERT_TRUE(kept.outcome.documentWritten()) << middle << line.substr(0, 30);
            const std::string expected = describeForward(Options{}, before) + " TBNop(" + line + ") tb_close";
            EXPECT_TRUE(testing::describe(kept.document.commands) == expected) << middle << line.substr(0, 30);
            std::string written;
            common::StringSink sink(written);
            EXPECT_TRUE(convertScript(keepingGoing(), nscr::toShiftJis(script), sink).documentWritten());
            EXPECT_TRUE(written == kept.document.toText()) << middle << line.substr(0, 30);
        }
    }
}

// A caption heads the choice blocks after it: not the one before it on its
// line, however many choices that block has.
TEST(Captions, ACaptionAfterAChoiceBlockOnItsLineHeadsOnlyLaterBlocks) {
    for (const int choices : {1, 200}) {
        const std::string block = "select \"A\",*a" + repeated(",\"B\",*a", choices - 1);
        const std::string script = header + "*a\ncaption \"X\"\n\n" + block + ":caption \"Y\"\n\n" + block;
        for (const Options& options : {Options{}, keepingGoing()}) {
            const std::string described = describeForward(options, script);
            const std::size_t first = described.find("Nav{H1(X)");
            EXPECT_NE(first, std::string::npos) << choices << "\n" << described.substr(0, 200);
            EXPECT_NE(described.find("Nav{H1(Y)", first), std::string::npos) << choices;
        }
    }
}

// However a line ends (its commands given to the sink, taken as a heading,
// kept as refused, handed over while read), the line after it starts with
// nothing of it: a text line after it heads a choice block alone.
TEST(Lines, ALineStartsWithNothingOfTheLinesBefore) {
    const std::string choices = "select \"B\",*a" + repeated(",\"B\",*a", 199);
    const std::vector<std::string> befores = {
        "前の行",
        "前の行\nselect \"B\",*a",
        // A longer heading before: its title's room serves the next one.
        "ずっと長い前の行の見出し\nselect \"B\",*a",
        "前の行:select \"B\",*a",
        repeated("あ", 23000) + "\nselect \"B\",*a",
        "wait x",
        "bgmstop:wait x",
        choices,
        "前の行\n" + choices + ":wait 1",
        "wait 1" + repeated(":wait 1", 199),
        "",
        ";note",
    };
    const std::string heads = " Nav{H1(テキスト) A[href=#a](A)}";
    for (const auto& before : befores) {
        const std::string script = header + "*a\n" + before + "\nテキスト\nselect \"A\",*a";
        const ForwardResult result = convertScriptToDocument(keepingGoing(), nscr::toShiftJis(script));
        const std::string described = testing::describe(result.document.commands);
        ASSERT_GE(described.size(), heads.size()) << before.substr(0, 30);
        EXPECT_EQ(described.substr(described.size() - heads.size()), heads) << before.substr(0, 30);
    }
}

}  // namespace
}  // namespace sceneport
