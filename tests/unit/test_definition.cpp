// library: sceneport_forward
#include "sceneport/definition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "import/nscr/token.h"
#include "talebook/document.h"
#include "xml_check.h"

namespace sceneport {
namespace {

// Runs definition-section lines in order; answers the index of the first
// line that was the "game" command, or -1.
struct DefinitionRun {
    // One run serves the whole sequence of lines: aliases, the effect table and the options filled
    // by one line are there for the later lines, and the tests read them here once handle() has
    // returned.
    ForwardRun run{Options{}};
    talebook::TalebookBuilder builder;

    // Stops at the first line for which handleDefinitionLine answers true, so later lines are not
    // looked at. The answer is an index into lines, not a count: 0 means the first line. An
    // exception from a line passes straight through to the caller, and what the earlier lines
    // stored stays in run and builder.
    int handle(const std::vector<std::string>& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const nscr::LineTokens tokens(lines[i]);
            // The stream is made anew for each line with the aliases as the earlier lines left
            // them, so an alias can be used from the line after its definition onwards.
            TokenStream stream(tokens, run.aliases);
            if (handleDefinitionLine(stream, run, builder)) return static_cast<int>(i);
        }
        return -1;
    }
};

// A missing key gives the marker "<absent>", which keeps it apart from a key that holds an empty
// text and avoids following the null pointer that find() answers.
std::string valueOr(const common::OrderedMap& map, const std::string& key, const std::string& absent = "<absent>") {
    const std::string* value = map.find(key);
    return value ? *value : absent;
}

TEST(Definition, GameEndsTheSectionOnlyWithItsExactWord) {
    struct Case {
        std::vector<std::string> lines;
        int gameLine;
    };
    // The word may have spaces around it and a comment after it, but other letter case, a longer
    // word, quotes or a leading star or semicolon do not count. In the last case two lines are
    // "game": the answer 2 shows that the first one ends the run.
    const std::vector<Case> cases = {
        {{"*define", "game"}, 1},
        {{"  game  ; start"}, 0},
        {{"GAME", "Game", "game"}, 2},
        {{"gamex", "\"game\"", "*game", ";game"}, -1},
        {{"caption \"x\"", "nsa", "game", "game"}, 2},
    };
    for (const auto& c : cases) {
        DefinitionRun d;
        // The first line labels a failure, so a case needs at least one line; front() of an empty
        // vector is undefined.
        EXPECT_EQ(d.handle(c.lines), c.gameLine) << c.lines.front();
    }
}

TEST(Definition, ReservedStringAliasesBecomeDocumentSettings) {
    DefinitionRun d;
    // Order matters here: tb_body_ch1 is given twice so that the later value must win, and "copy"
    // can take the value of "hero" because that line stands before it.
    d.handle({
        "stralias tb_head_title,\"Title <1>\"",
        "stralias Tb_Body_Title,\"Caption\"",
        "stralias tb_body_ch1,\"Chapter 1\"",
        "stralias TB_BODY_,\"empty id\"",
        "stralias tb_body_ch1,\"Chapter one\"",
        "stralias tb_curl,\"1\"",
        "stralias tb_support,\"s\"",
        "stralias tb_direction,\"rtl\"",
        "stralias tb_text_rotation,\"90\"",
        "stralias tb_foo,\"plain\"",
        "stralias hero,\"Taro\"",
        "stralias copy,hero",
    });
    const talebook::Talebook document = d.builder.build();
    EXPECT_EQ(document.title, "Title <1>");
    EXPECT_EQ(document.caption, "Caption");
    // Three lines name a heading but two remain, as ch1 is replaced in place and TB_BODY_ leaves
    // an empty id. The line for Tb_Body_Title became the caption and adds no heading.
    EXPECT_EQ(document.headings.size(), 2u);
    EXPECT_EQ(valueOr(document.headings, "ch1"), "Chapter one");
    EXPECT_EQ(valueOr(document.headings, ""), "empty id");
    EXPECT_EQ(valueOr(document.contentsAttributes, "tb_curl"), "1");
    EXPECT_EQ(valueOr(document.contentsAttributes, "tb_support"), "s");
    EXPECT_EQ(valueOr(document.contentsAttributes, "tb_direction"), "rtl");
    EXPECT_EQ(valueOr(document.contentsAttributes, "tb_text_rotation"), "90");
    // Reserved names never become aliases; others keep their quotes.
    const auto& aliases = d.run.aliases.strAliases;
    // These are tb_foo, hero and copy: starting with "tb_" is not enough to make a name reserved.
    EXPECT_EQ(aliases.size(), 3u);
    EXPECT_EQ(valueOr(aliases, "tb_foo"), "\"plain\"");
    EXPECT_EQ(valueOr(aliases, "hero"), "\"Taro\"");
    // The alias holds the text that "hero" stood for, quotes included, and not the name "hero".
    EXPECT_EQ(valueOr(aliases, "copy"), "\"Taro\"");
    EXPECT_FALSE(aliases.contains("tb_head_title"));
}

// The caption and the headings are held as the script gives them; the
// writer keeps their markup only where it is well-formed, so the written
// document is well-formed XML and always reads back.
TEST(Definition, CaptionAndHeadingsAreHeldAsGivenAndAlwaysReadBack) {
    // None of these values holds a double quote, since each is put between double quotes in a
    // stralias line and a quote inside would end the parameter early.
    const std::vector<std::string> values = {
        "Plain 'quoted' & more > less", "<i>kept</i> markup", "a &amp; b &#x41;", "<", "a</b>", "x</h1>y",
        "<!-- open", "1 < 2 & 'three'", "<div id='contents'>", "E&F", "form\x0C feed", "bell\x07",
    };
    for (const auto& value : values) {
        DefinitionRun d;
        d.handle({"stralias tb_body_title,\"" + value + "\"", "stralias tb_body_h,\"" + value + "\"",
                  "stralias tb_head_title,\"" + value + "\""});
        const talebook::Talebook document = d.builder.build();
        EXPECT_EQ(document.caption, value);
        EXPECT_EQ(valueOr(document.headings, "h"), value);
        EXPECT_EQ(document.title, value);
        const std::string text = document.toText();
        EXPECT_EQ(testing::xmlWellFormednessError(text), "") << value;
        try {
            const talebook::Talebook readBack(text);
            // The two are compared with each other and not with the value, because writing can
            // change it: the bell character, for one, reads back as U+FFFD. Given the same text,
            // caption and heading must still read back alike.
            EXPECT_EQ(readBack.caption, valueOr(readBack.headings, "h")) << value;
        } catch (const talebook::ReadError& e) {
            // A page that cannot be read is recorded as a failure with its value, and the loop
            // goes on to the remaining values.
            ADD_FAILURE() << value << ": " << e.what();
        }
    }
}

TEST(Definition, NumericAliasesAreLowerCasedAndReplaced) {
    DefinitionRun d;
    // TOP and top are one alias, so the third line replaces 10 by 20. A name used as a value is
    // looked up without regard to case as well: OTHER finds "other" and gives 3.
    d.handle({"numalias TOP,10", "numalias other,3", "numalias top,20", "numalias copy,OTHER"});
    const auto& aliases = d.run.aliases.numAliases;
    EXPECT_EQ(valueOr(aliases, "top"), "20");
    EXPECT_EQ(valueOr(aliases, "other"), "3");
    EXPECT_EQ(valueOr(aliases, "copy"), "3");
    EXPECT_FALSE(aliases.contains("TOP"));
}

// An alias whose value is a number variable takes the value that the
// definition section gave the variable, followed line by line and statement
// by statement: the idiom that numbers a script's variables from a start.
TEST(Definition, NumericAliasesTakeAVariablesValue) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::pair<std::string, std::string>> aliases;
    };
    // The alias takes the value before the statement after the colon changes the variable. In the
    // second case info gets 500, add makes it 600 for next, and sub makes it 550 for last.
    const std::vector<Case> cases = {
        {{"mov %0,150", "numalias x,%0:inc %0", "numalias y,%0:inc %0", "numalias z,%0"},
         {{"x", "150"}, {"y", "151"}, {"z", "152"}}},
        {{"mov %3,500 ; start", "numalias info,%3:add %3,100", "numalias next,%3:sub %3,50", "numalias last,%3"},
         {{"info", "500"}, {"next", "600"}, {"last", "550"}}},
        // A variable never set holds 0; an alias names a variable too.
        {{"numalias first,%7:dec %7", "numalias second,%7", "numalias base,2", "mov %base,9", "numalias b,%base"},
         {{"first", "0"}, {"second", "-1"}, {"base", "2"}, {"b", "9"}}},
        {{"mov %0,LIMIT", "numalias a,%0"}, {{"a", "40"}}},
    };
    for (const auto& c : cases) {
        DefinitionRun d;
        // Set straight in the map, under the lower-case name by which LIMIT is looked up; the last
        // case needs it to give %0 the value 40.
        d.run.aliases.numAliases.set("limit", "40");
        d.handle(c.lines);
        for (const auto& [name, value] : c.aliases) EXPECT_EQ(valueOr(d.run.aliases.numAliases, name), value) << name;
    }
}

TEST(Definition, EffectLinesAppendTwoTextsPerLine) {
    DefinitionRun d;
    // The first parameter is the key and the other two are appended to its row, so the two lines
    // for 2 give four texts in line order. The alias fade is resolved both as key and as value:
    // "effect fade,10,fade" adds 10 and 7 to row 7.
    d.handle({"numalias fade,7", "effect 2,10,500", "effect 3,10,1000 ; slow", "effect 2,18,300",
              "effect fade,10,fade"});
    const auto& table = d.run.effectTable;
    // An assertion that ends the test, so that at("2") is not reached when the row is missing.
    ASSERT_EQ(table.count("2"), 1u);
    EXPECT_EQ(table.at("2"), (std::vector<std::string>{"10", "500", "18", "300"}));
    EXPECT_EQ(table.at("3"), (std::vector<std::string>{"10", "1000"}));
    EXPECT_EQ(table.at("7"), (std::vector<std::string>{"10", "7"}));
    EXPECT_EQ(table.size(), 3u);
}

TEST(Definition, UnderlineChangesThePositionTableRow) {
    struct Case {
        std::vector<std::string> lines;
        std::int32_t underline;
        std::array<std::string, 3> positions;
    };
    // The row changes at 600 and at 720: up to 599 it is 1, 2, 3, from 600 to 719 it is 4, 5, 6,
    // and from 720 on it is 7, 8, 9. With no line at all the default of 480 applies.
    const std::vector<Case> cases = {
        {{}, 480, {"1", "2", "3"}},
        {{"underline 0"}, 0, {"1", "2", "3"}},
        {{"underline 599"}, 599, {"1", "2", "3"}},
        {{"underline 600"}, 600, {"4", "5", "6"}},
        {{"underline 719"}, 719, {"4", "5", "6"}},
        {{"underline 720"}, 720, {"7", "8", "9"}},
        {{"underline 1000"}, 1000, {"7", "8", "9"}},
        {{"numalias low,700", "underline LOW"}, 700, {"4", "5", "6"}},
        {{"underline 720", "underline 480"}, 480, {"1", "2", "3"}},
    };
    for (const auto& c : cases) {
        DefinitionRun d;
        d.handle(c.lines);
        EXPECT_EQ(d.run.options.underline, c.underline);
        // Called after the lines, so the row follows the underline that was set last: 720 and then
        // 480 gives 1, 2, 3.
        fillPositionTable(d.run);
        EXPECT_EQ(d.run.positionTable, c.positions) << c.underline;
    }
}

TEST(Definition, UnreadableParametersAreLineErrors) {
    struct Case {
        std::string line;
        std::string message;  // empty: some error other than ConversionError
    };
    // 99999999999 does not fit in 32 bits. Moved into a variable, it is reported as a
    // ConversionError once numalias reads that variable; given to underline directly, it ends in
    // another kind of exception, hence the empty message.
    const std::vector<Case> cases = {
        {"effect 2,10", "パラメータが不正です"},
        {"effect 2,10,\"x\"", "パラメータが不正です"},
        {"effect", "パラメータが不正です"},
        {"numalias top", "パラメータが不正です"},
        {"numalias 3,4", "パラメータが不正です"},
        {"numalias top,unknown", "パラメータが不正です"},
        // A variable whose value the section cannot tell.
        {"mov %0,%1 + 2\nnumalias top,%0", "パラメータが不正です"},
        {"mov %0,99999999999\nnumalias top,%0", "パラメータが不正です"},
        {"numalias top,%%0", "パラメータが不正です"},
        {"stralias name,3", "パラメータが不正です"},
        {"stralias name,unknown", "パラメータが不正です"},
        {"stralias \"name\",\"v\"", "パラメータが不正です"},
        {"underline \"600\"", "パラメータが不正です"},
        {"underline", "パラメータが不正です"},
        {"underline 99999999999", ""},
    };
    for (const auto& c : cases) {
        DefinitionRun d;
        try {
            std::vector<std::string> lines;
            // Splits at line feeds. Without one, find() answers npos, min() cuts that to the size,
            // and at becomes size + 1, which ends the loop. For "mov %0,%1 + 2\nnumalias top,%0"
            // the first piece is 13 characters long and the second starts at 14.
            for (std::size_t at = 0; at <= c.line.size();) {
                const std::size_t end = std::min(c.line.find('\n', at), c.line.size());
                lines.push_back(c.line.substr(at, end - at));
                at = end + 1;
            }
            d.handle(lines);
            // Reached when no line threw; the failure is recorded and the next case still runs.
            ADD_FAILURE() << "no error for " << c.line;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.what(), c.message) << c.line;
        } catch (const std::exception& e) {
            // Other exceptions pass just for the case with an empty message, so a case that
            // expects a ConversionError fails here if it gets a different type.
            EXPECT_EQ(c.message, "") << c.line << ": " << e.what();
        }
    }
}

TEST(Definition, OtherLinesAreIgnored) {
    DefinitionRun d;
    // Command words are matched with their letter case, unlike alias names: Stralias and NUMALIAS
    // define nothing. The caption line leaves the document's caption empty too, as that text comes
    // from tb_body_title.
    EXPECT_EQ(d.handle({"", "   ", "; comment", "*label", "123", "テキスト", "rmenu \"a\",lookback",
                        "Stralias x,\"y\"", "NUMALIAS y,1", "caption \"c\""}),
              -1);
    EXPECT_TRUE(d.run.aliases.strAliases.empty());
    EXPECT_TRUE(d.run.aliases.numAliases.empty());
    EXPECT_TRUE(d.run.effectTable.empty());
    const talebook::Talebook document = d.builder.build();
    EXPECT_EQ(document.title, "");
    EXPECT_EQ(document.caption, "");
}

}  // namespace
}  // namespace sceneport
