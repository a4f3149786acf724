// library: sceneport_forward
#include "sceneport/dropped_tally.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/nscr/charset.h"
#include "sceneport/converter.h"
#include "sceneport/warnings.h"

namespace sceneport {
namespace {

const std::string header = "*define\ngame\n*start\n";

struct SummaryCase {
    std::string script;  // UTF-8, handed over in the code page
    std::string warnings;
};

std::string summaryOf(const std::string& script, const Options& options = {}) {
    const ForwardResult result = convertScriptToDocument(options, nscr::toShiftJis(script));
    EXPECT_TRUE(result.outcome.documentWritten()) << script;
    return droppedContentWarnings(result.outcome.dropped, options);
}

std::string word(const std::string& name, const std::string& times, int line) {
    return "warning: \"" + name + "\" gives no document element: left out " + times + ", first at line " +
           std::to_string(line) + "\n";
}

// Each command word without a document element is one line with its count
// and first line, the most frequent first; equally frequent ones in the order
// of their first use. Words that are commands, and words a condition's
// warning names already, are not counted.
TEST(DroppedContent, CommandWordsWithoutAnElementMostFrequentFirst) {
    const std::vector<SummaryCase> cases = {
        {header + "テキスト\nbgmstop\n;quake\nselect \"A\",*a", ""},
        {header + "quake 1\nprint 1\nprint 2:quake 3\nprint 3\nmonocro 1\nbtnwait %0",
         word("print", "3 times", 5) + word("quake", "2 times", 4) + word("monocro", "once", 8) +
             word("btnwait", "once", 9)},
        // Parameters are no words; a later word on the line is one.
        {header + "quake 1,print:print 2", word("quake", "once", 4) + word("print", "once", 4)},
        // Letter case is significant, as for the commands.
        {header + "Quake\nquake", word("Quake", "once", 4) + word("quake", "once", 5)},
        // The definition section's words that give the document nothing.
        {"*define\nrmenu \"a\",skip\nnumalias a,1\neffect 2,10,500\ngame\n*start\nテキスト",
         word("rmenu", "once", 2)},
        {header + "if %0==1 quake 1\nnotif %0==1 print 1", ""},
        // A word of the table inside text is still a command.
        {header + "テキスト wait 100", ""},
        // A background of one colour has no picture in the document: named
        // with its colour, its parameters left out with it.
        {header + "bg white,10,500\nbg #aa8844,1\nbg BLACK\nbg #aa8844,10,1000:bg white,1",
         word("bg white", "2 times", 4) + word("bg #aa8844", "2 times", 5) + word("bg BLACK", "once", 6)},
    };
    for (const auto& c : cases) EXPECT_EQ(summaryOf(c.script), c.warnings) << c.script;
}

// Half-width text inside a statement of Japanese text is left out of the
// document: one line counts the lines and shows the first piece.
TEST(DroppedContent, HalfWidthTextInsideJapaneseText) {
    auto ascii = [](int lines, int first, const std::string& text) {
        return "warning: half-width text inside Japanese text is left out on " +
               (lines == 1 ? std::string("1 line") : std::to_string(lines) + " lines") + ", first at line " +
               std::to_string(first) + ": \"" + text + "\"\n";
    };
    const std::vector<SummaryCase> cases = {
        {header + "今日はCDを買った\nテキスト\n全部で100枚, 3000円", ascii(2, 4, "CD")},
        {header + "CDを買った", ascii(1, 4, "CD")},
        {header + "テキスト、42", ascii(1, 4, "42")},
        // A statement of its own is a command, not text.
        {header + "quake 1:テキスト", word("quake", "once", 4)},
        {header + "テキスト%1です@\\", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(summaryOf(c.script), c.warnings) << c.script;
}

// A script whose document gets no command: no "game", or no "*start" after
// it; lines of definitions alone lose nothing.
TEST(DroppedContent, AScriptThatGivesNoBody) {
    const std::vector<SummaryCase> cases = {
        {"*start\nテキスト\n*define\ngame\n",
         "warning: the script gives no document command: no \"*start\" line follows \"game\" (line 4); "
         "\"*start\" stands before it (line 1); 1 line with content is left out\n"},
        {"*define\ngame\nテキスト\nbgmstop\n;c\n",
         "warning: the script gives no document command: no \"*start\" line follows \"game\" (line 2); "
         "2 lines with content are left out\n"},
        {"*define\nテキスト\n",
         "warning: the script gives no document command: no \"game\" line ends the definitions; "
         "1 line with content is left out\n"},
        {"", ""},
        {"*define\ngame\n", ""},
        {"*define\nstralias tb_head_title,\"T\"\ngame\n\n*start\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(summaryOf(c.script), c.warnings) << c.script;
}

// A line that was refused and kept counts nothing: its report says it all.
TEST(DroppedContent, ARefusedLineCountsNothing) {
    Options options;
    options.keepGoing = true;
    EXPECT_EQ(summaryOf(header + "quake 1:wait x\nCDを:wait x\nprint", options), word("print", "once", 6));
}

// The tally on its own: counts, first lines and order, and a spent tally.
TEST(DroppedTally, CountsWordsAndText) {
    DroppedTally tally;
    LineDrops line;
    line.words = {"b", "a"};
    tally.take(line, 3);
    EXPECT_TRUE(line.words.empty());
    line.words = {"a"};
    line.hasAsciiText = true;
    line.asciiText = "x";
    tally.take(line, 7);
    EXPECT_FALSE(line.hasAsciiText);
    line.hasAsciiText = true;
    line.asciiText = "y";
    tally.take(line, 9);
    const DroppedContent content = tally.result();
    ASSERT_EQ(content.words.size(), 2u);
    EXPECT_EQ(content.words[0].word, "a");
    EXPECT_EQ(content.words[0].count, 2u);
    EXPECT_EQ(content.words[0].firstLine, 3u);
    EXPECT_EQ(content.words[1].word, "b");
    EXPECT_EQ(content.asciiTextLines, 2u);
    EXPECT_EQ(content.firstAsciiTextLine, 7u);
    EXPECT_EQ(content.firstAsciiText, "x");
}

}  // namespace
}  // namespace sceneport
