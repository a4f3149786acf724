// library: sceneport_cli
// The example scenario converted forward, back and forward again. The two
// documents may differ only where the script form cannot carry the document's
// information; each such difference is normalised away explicitly below, and
// everything else must match command for command.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "sceneport/converter.h"
#include "talebook/document.h"
#include "tb2ns/converter.h"
#include "document_breaks.h"
#include "xml_check.h"
#include "written_lines.h"

namespace {

using namespace talebook;

// Variables come back renumbered as aliases, and a variable shown in text
// comes back as a string variable: name each by its first appearance, scope
// and number only ("save:i5" and "save:s5" are the same slot).
class VariableNames {
public:
    std::string rewrite(const std::string& text) {
        std::string out;
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t colon = text.find(':', i);
            std::size_t start = colon;
            for (std::string_view scope : {"save", "sys", "tmp"})
                if (colon != std::string::npos && colon >= scope.size() &&
                    text.compare(colon - scope.size(), scope.size(), scope) == 0)
                    start = colon - scope.size();
            std::size_t digits = colon == std::string::npos ? colon : colon + 2;
            if (start == colon || digits > text.size() || (text[colon + 1] != 'i' && text[colon + 1] != 's')) {
                std::size_t end = colon == std::string::npos ? text.size() : colon + 1;
                out.append(text, i, end - i);
                i = end;
                continue;
            }
            std::size_t end = digits;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            out.append(text, i, start - i);
            std::string key = text.substr(start, colon - start) + ":" + text.substr(digits, end - digits);
            auto [it, added] = slots_.emplace(key, "var" + std::to_string(slots_.size()));
            out += it->second;
            i = end;
        }
        return out;
    }

private:
    std::map<std::string, std::string> slots_;
};

// One line per command, after the normalisations the script form forces.
std::vector<std::string> normalisedCommands(const Talebook& document) {
    VariableNames names;
    std::vector<std::string> lines;
    bool previousWasText = false;
    for (const auto& command : document.commands) {
        const auto* text = dynamic_cast<const Text*>(command.get());
        const auto* br = dynamic_cast<const Br*>(command.get());
        // A text line that ended in a click wait or page end has no break in
        // the document, but the script line written for it ends the line.
        if (br && br->attributes.empty()) continue;
        if (text) {
            std::string rewritten = names.rewrite(text->text());
            // Text runs glued on one document line become one script line.
            if (previousWasText) lines.back() += rewritten;
            else lines.push_back("text " + rewritten);
            previousWasText = true;
            continue;
        }
        previousWasText = false;
        auto copy = command;
        if (auto* attributed = dynamic_cast<AttributeCommand*>(command.get())) {
            Attributes normal;
            for (const auto& [name, value] : attributed->attributes) {
                std::string v = names.rewrite(std::string(value));
                // The picture row follows the underline setting, which stays behind.
                if (name == "yoko_pos" && !v.empty()) v = std::to_string((std::stoi(v) - 1) % 3 + 1);
                normal.set(name, v);
            }
            // inc and dec come back as assignments that calculate.
            if (dynamic_cast<const TBLet*>(command.get()) && !normal.contains("calc")) normal.set("calc", "true");
            std::string line(command->elementName());
            for (const auto& [name, value] : normal) line += " " + std::string(name) + "=" + std::string(value);
            if (const auto* a = dynamic_cast<const A*>(command.get())) line += " (" + a->text() + ")";
            lines.push_back(line);
            continue;
        }
        for (const auto& line : sceneport::testing::linesOf(*command, 0)) lines.push_back(names.rewrite(line));
    }
    return lines;
}

// `second` is `first` converted back and forward again: the same document
// with `addedBreaks` line breaks more, which a further round trip keeps as
// they are.
void expectBreaksAdded(const sceneport::Options& options, const std::string& first, const std::string& second,
                       std::size_t addedBreaks) {
    using sceneport::testing::occurrences;
    EXPECT_EQ(sceneport::testing::withoutBreaks(second), sceneport::testing::withoutBreaks(first));
    EXPECT_EQ(sceneport::testing::emptyLines(second), sceneport::testing::emptyLines(first));
    EXPECT_EQ(occurrences(second, "<br />"), occurrences(first, "<br />") + addedBreaks);
    const auto back = tb2ns::convertDocumentToScript(options, second);
    ASSERT_TRUE(back.outcome.converted()) << back.outcome.message;
    const auto third = sceneport::convertScriptToDocument(options, back.script);
    ASSERT_TRUE(third.outcome.converted()) << third.outcome.message;
    EXPECT_EQ(third.document.toText(), second) << back.script;
}

TEST(RoundTrip, ExampleScenarioForwardBackForward) {
    const std::string script = common::readWholeFile(SCENEPORT_SOURCE_DIR "/examples/scenario/00.txt");
    sceneport::Options options;

    auto first = sceneport::convertScriptToDocument(options, script);
    ASSERT_TRUE(first.outcome.converted()) << first.outcome.message;
    EXPECT_EQ(sceneport::testing::xmlWellFormednessError(first.document.toText()), "");
    auto back = tb2ns::convertDocumentToScript(options, first.document.toText());
    ASSERT_TRUE(back.outcome.converted()) << back.outcome.message;
    auto second = sceneport::convertScriptToDocument(options, back.script);
    ASSERT_TRUE(second.outcome.converted()) << second.outcome.message;
    EXPECT_EQ(sceneport::testing::xmlWellFormednessError(second.document.toText()), "");

    // The settings of the definition section come back from their declarations.
    EXPECT_FALSE(first.document.title.empty());
    EXPECT_EQ(second.document.title, first.document.title);
    EXPECT_EQ(second.document.caption, first.document.caption);
    EXPECT_EQ(second.document.headings.size(), first.document.headings.size());
    EXPECT_EQ(second.document.contentsAttributes.size(), first.document.contentsAttributes.size());

    const auto expected = normalisedCommands(first.document);
    const auto actual = normalisedCommands(second.document);
    EXPECT_EQ(actual, expected);
    EXPECT_GT(expected.size(), 30u);  // the comparison saw the whole scenario
    // Nothing the example holds is lost on the way: the document comes back
    // byte for byte, save a line break after the text line that stood before
    // an assignment.
    expectBreaksAdded(options, first.document.toText(), second.document.toText(), 1);
}

// Scripts whose document must come back byte for byte after the way back and
// forward again: half-width text lines with everything they may hold, and the
// settings of the definition section.
struct IdenticalCase {
    const char* name;
    std::string body;        // the lines after "*start"
    std::string definition;  // the lines before "game"
};

void PrintTo(const IdenticalCase& c, std::ostream* os) { *os << c.name; }

class IdenticalRoundTrip : public testing::TestWithParam<IdenticalCase> {};

TEST_P(IdenticalRoundTrip, DocumentComesBackUnchanged) {
    const IdenticalCase& c = GetParam();
    const std::string script = "*define\r\n" + c.definition + "game\r\n*start\r\n" + c.body;
    sceneport::Options options;
    const auto first = sceneport::convertScriptToDocument(options, script);
    ASSERT_TRUE(first.outcome.converted()) << first.outcome.message;
    const std::string document = first.document.toText();
    EXPECT_EQ(sceneport::testing::xmlWellFormednessError(document), "");
    const auto back = tb2ns::convertDocumentToScript(options, document);
    ASSERT_TRUE(back.outcome.converted()) << back.outcome.message;
    const auto second = sceneport::convertScriptToDocument(options, back.script);
    ASSERT_TRUE(second.outcome.converted()) << second.outcome.message << back.script;
    EXPECT_EQ(second.document.toText(), document) << back.script;
}

// Shift_JIS bytes: 漢字 and かんじ.
const std::string kanji = "\x8A\xBF\x8E\x9A";
const std::string kanjiReading = "\x82\xA9\x82\xF1\x82\xB6";

INSTANTIATE_TEST_SUITE_P(
    Scripts, IdenticalRoundTrip,
    testing::Values(
        IdenticalCase{"Marks", "`Hello, world! 100% sure. $5; isn't it: (a) [b] <c> {d} ^e ~f\r\n", ""},
        IdenticalCase{"ControlsInText", "`a\x81\x97 \x81\x5F \x81\x4D \x81\x5E \x81\x49w1 \x81\x94" "aabbcc\r\n", ""},
        IdenticalCase{"WaitsInText", "`F!d1A!d1!!w200 then!s60 more!sd\r\n`Wait!w500 3 apples\r\n", ""},
        IdenticalCase{"Ruby", "`a `(" + kanji + "/" + kanjiReading + ")`b.\r\n", ""},
        IdenticalCase{"HeadingOfChoices", "`Which way:\r\nselect \"Left\",*l,\"Right\",*r\r\n*l\r\n*r\r\n", ""},
        IdenticalCase{"JapaneseWait", kanji + "!w500" + kanji + "\r\n", ""},
        // Empty lines, and the lines of text that a later line continues.
        IdenticalCase{"EmptyLines", "bgmstop\r\n\r\n\r\n\r\nstop\r\n" + kanji + "\r\n\r\n\r\n`a\r\n", ""},
        IdenticalCase{"HalfWidthLineAfterJapanese", kanji + "@\r\n`I wonder if '`(" + kanji + "/" + kanjiReading +
                      ")`' works, 100%!\r\n" + kanji + "/\r\n`{x} $5@" + kanji + "\r\n", ""},
        IdenticalCase{"FullWidthFirstInHalfWidthLine", "`" + kanji + " b c\r\n`" + kanji + "a.\r\nselect \"a\",*a\r\n*a\r\n", ""},
        IdenticalCase{"IncrementDecrement", "inc %1\r\ndec %2\r\nmov %3,%3 + 1\r\n", ""},
        IdenticalCase{"Underline", "ld l,\"a.png\",1\r\nld r,\"b.png\",1\r\n", "underline 720\r\n"},
        IdenticalCase{"Settings", "`Text.\r\ninput $3,\"Name\",\"Taro\",12,0\r\n",
                      "stralias tb_head_title,\"A & B <title>\"\r\nstralias tb_body_title,\"Cap <b>tion</b>\"\r\n"
                      "stralias tb_body_ch1,\"Chapter " + kanji + "\"\r\nstralias tb_body_,\"empty id\"\r\n"
                      "stralias tb_support,\"s\"\r\nstralias tb_direction,\"vertical\"\r\n"
                      "stralias tb_curl,\"c\"\r\nstralias tb_text_rotation,\"r\"\r\n"}),
    [](const testing::TestParamInfo<IdenticalCase>& info) { return std::string(info.param.name); });

// Scripts whose text lines end without a break (in a click or page wait, or
// a "/" that the next line goes on from) before a command or at the end: the
// script written back ends each such line, so the document comes back with
// a line break there, and with nothing else changed.
struct BreaksAddedCase {
    const char* name;
    std::string body;        // the lines after "*start"
    std::string definition;  // the lines before "game"
    std::size_t addedBreaks;
};

void PrintTo(const BreaksAddedCase& c, std::ostream* os) { *os << c.name; }

class BreaksAddedRoundTrip : public testing::TestWithParam<BreaksAddedCase> {};

TEST_P(BreaksAddedRoundTrip, DocumentComesBackWithBreaks) {
    const BreaksAddedCase& c = GetParam();
    const std::string script = "*define\r\n" + c.definition + "game\r\n*start\r\n" + c.body;
    sceneport::Options options;
    const auto first = sceneport::convertScriptToDocument(options, script);
    ASSERT_TRUE(first.outcome.converted()) << first.outcome.message;
    const std::string document = first.document.toText();
    const auto back = tb2ns::convertDocumentToScript(options, document);
    ASSERT_TRUE(back.outcome.converted()) << back.outcome.message;
    const auto second = sceneport::convertScriptToDocument(options, back.script);
    ASSERT_TRUE(second.outcome.converted()) << second.outcome.message << back.script;
    EXPECT_EQ(sceneport::testing::xmlWellFormednessError(second.document.toText()), "");
    expectBreaksAdded(options, document, second.document.toText(), c.addedBreaks);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, BreaksAddedRoundTrip,
    testing::Values(
        BreaksAddedCase{"Controls", "`One.@ Two.\\\r\n`Three and four/\r\n`five.\r\n^Caret.@\r\n", "", 1},
        BreaksAddedCase{"Variables", "`Score: `%3` points, name `$4\r\n`%5`5\r\n", "numalias hp,7\r\n", 1},
        BreaksAddedCase{"JapaneseInHalfWidthText", "`His name is " + kanji + " (Kanji).@\r\n", "", 1},
        BreaksAddedCase{"LineEndsWithoutBreak",
                      kanji + "\\\r\n\r\nbgmstop\r\n" + kanji + "@\r\n\r\n\r\n" + kanji + "/\r\n\r\n`a\\\r\n\r\nend\r\n", "", 4},
        BreaksAddedCase{"RubyEndsLine", kanji + "(" + kanji + "/" + kanjiReading + ")\\\r\n\r\n\r\nbgmstop\r\n"
                      "(" + kanji + "/" + kanjiReading + ")@\r\n\r\n" + kanji + "\r\n", "", 2}),
    [](const testing::TestParamInfo<BreaksAddedCase>& info) { return std::string(info.param.name); });

}  // namespace
