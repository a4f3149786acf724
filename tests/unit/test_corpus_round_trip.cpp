// library: sceneport_cli
// Every script of the shared corpus of real NScripter scripts through the
// whole program: forward; every document written goes back to a script, and
// that script forward again. The table says, for each script, how its first
// forward run ends and why; a document must survive the round trip with every
// command other than text, empty lines and line breaks, and the table names
// the documents that come back byte for byte.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "command_line.h"
#include "common/file_io.h"
#include "import/nscr/charset.h"
#include "talebook/commands.h"
#include "talebook/document.h"
#include "document_breaks.h"
#include "xml_check.h"

namespace {

namespace fs = std::filesystem;

const fs::path corpus = fs::path(SCENEPORT_SHARED_DIR) / "corpus";

// The corpus lies beside the project, not in it: a clone on its own has none.
#define SKIP_WITHOUT_CORPUS()                                                        \
    do {                                                                             \
        if (!fs::is_directory(corpus))                                               \
            GTEST_SKIP() << "no shared corpus of real scripts at " << corpus.string(); \
    } while (false)

struct CorpusCase {
    const char* script;  // relative to the corpus folder
    int forwardExit;
    // For exit 10, the reported line ("line N: " and the message); for exit
    // 1, the start of the error ("error: " and the tokenizer's wrapped error).
    std::string report;
    // The script has no body after "game" and "*start": its document holds
    // no command.
    bool emptyDocument = false;
    // The document comes back byte for byte (otherwise with line breaks
    // added after text lines that the document does not break).
    bool identical = false;
    // The document holds characters that the script code page lacks (from a
    // UTF-8 script): they come back as "？", so only the commands compare.
    bool outsideCodePage = false;
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.script; }

const std::string badParameters = "パラメータが不正です";

const CorpusCase cases[] = {
    // The English text "courtroom #1" on a Japanese line: after text, a "#"
    // that starts no colour is text (left out with the half-width text).
    {"ace-higurashi-attorney/english-tl/0.txt", 0, ""},
    {"ace-higurashi-attorney/original-ja/0.txt", 0, ""},
    // "bg #aa8844,10,1000", a background of one colour, is left out.
    {"nscr-official-samples/avg-customize/0.txt", 0, ""},
    {"nscr-official-samples/button-demo/0.txt", 0, ""},
    {"nscr-official-samples/csv/00.txt", 0, ""},
    {"nscr-official-samples/defsub/0.txt", 0, ""},
    {"nscr-official-samples/menu-exbtn/0.txt", 0, ""},
    {"nscr-official-samples/tategaki/0.txt", 0, ""},
    {"nscr-official-samples/textbutton2/00.txt", 0, ""},
    // "bg white,10,500" is left out.
    {"onscripter-en-test/0.breakup.txt", 0, ""},
    {"onscripter-en-test/0.color.txt", 0, ""},
    // "bg #AACCDD,10,800" and "caption $0" are left out; "if %0>0 : goto
    // *watch" is a conditional jump.
    {"onscripter-en-test/0.hana.txt", 0, ""},
    {"onscripter-en-test/0.jponly.txt", 0, ""},
    // ">The quick brown fox ... FAIL!!!" is half-width text; but a Japanese
    // line with half-width phrases between backquotes ("` How are you? `"),
    // which the engine refuses too, is not.
    {"onscripter-en-test/00.txt", 1, "error: 341: input symbol or number"},
    // Read as UTF-8 for its name; "numalias x,%0:inc %0" gives an alias the
    // value the definition section gave a variable.
    {"the-letter-vi/0.utf.txt", 0, "", false, false, true},
    // "*start" and the story stand before "*define", where they are part of
    // the definition section; no "*start" follows "game".
    {"yozakura-luminoir/0.utf.txt", 0, "", true, true},
};

struct RunResult {
    int exitCode;
    std::string out;
};

// How many commands of each kind a document holds, leaving out what the
// script form does not keep apart: text (joined and split anew), empty lines
// and the line breaks at the ends of text lines. A label's break (with an id)
// is kept, and so is every choice of a choice block.
std::map<std::string, int> commandCounts(const std::string& documentText) {
    const talebook::Talebook document(documentText);
    std::map<std::string, int> counts;
    for (const auto& command : document.commands) {
        const std::string name(command->elementName());
        if (name.empty()) continue;  // Text and Blank
        if (const auto* br = dynamic_cast<const talebook::Br*>(command.get())) {
            if (auto id = br->id()) ++counts["br#" + std::string(*id)];
            continue;
        }
        if (const auto* nav = dynamic_cast<const talebook::Nav*>(command.get()))
            counts["nav/a"] += static_cast<int>(nav->links.size());
        ++counts[name];
    }
    return counts;
}

class CorpusRoundTrip : public testing::TestWithParam<CorpusCase> {
protected:
    void SetUp() override {
        SKIP_WITHOUT_CORPUS();
        dir = fs::temp_directory_path() / ("sceneport-corpus-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }

    RunResult run(std::vector<std::string> args) const {
        args.insert(args.begin(), (dir / "sceneport").string());
        std::ostringstream out;
        std::ostringstream err;
        const int exitCode = sceneport::runCommandLine(args, out, err, sceneport::defaultConversions(), dir.string());
        return RunResult{exitCode, out.str()};
    }

    std::string path(const char* name) const { return (dir / name).string(); }

    fs::path dir;
};

TEST_P(CorpusRoundTrip, ForwardBackAndForwardAgain) {
    const CorpusCase& c = GetParam();
    const RunResult forward = run({(corpus / c.script).string(), "--output=" + path("main.html")});
    ASSERT_EQ(forward.exitCode, c.forwardExit) << forward.out.substr(0, 500);
    if (c.forwardExit != 0) {
        // Reported on one line in the console code page; nothing written.
        const std::string report = nscr::toShiftJis(c.report);
        if (c.forwardExit == 1) EXPECT_EQ(forward.out.rfind(report, 0), 0u) << forward.out.substr(0, 500);
        else EXPECT_NE(forward.out.find(report + "\n"), std::string::npos) << forward.out.substr(0, 500);
        EXPECT_FALSE(fs::exists(path("main.html")));
        return;
    }
    EXPECT_EQ(forward.out, "");
    const std::string document = common::readWholeFile(path("main.html"));
    EXPECT_EQ(sceneport::testing::xmlWellFormednessError(document), "");

    const RunResult reverse = run({"-x", path("main.html"), "--output=" + path("00.txt")});
    ASSERT_EQ(reverse.exitCode, 0) << reverse.out.substr(0, 500);
    EXPECT_EQ(reverse.out, "");

    const RunResult again = run({path("00.txt"), "--output=" + path("again.html")});
    ASSERT_EQ(again.exitCode, 0) << again.out.substr(0, 500);
    EXPECT_EQ(again.out, "");

    const auto counts = commandCounts(document);
    EXPECT_EQ(counts.empty(), c.emptyDocument) << "the comparison saw no command";
    const std::string documentAgain = common::readWholeFile(path("again.html"));
    EXPECT_EQ(commandCounts(documentAgain), counts);
    EXPECT_EQ(sceneport::testing::xmlWellFormednessError(documentAgain), "");
    if (c.identical) {
        EXPECT_EQ(documentAgain, document);
    } else if (!c.outsideCodePage) {
        EXPECT_NE(documentAgain, document) << "comes back byte for byte: mark it identical";
        EXPECT_EQ(sceneport::testing::withoutBreaks(documentAgain), sceneport::testing::withoutBreaks(document));
        EXPECT_EQ(sceneport::testing::emptyLines(documentAgain), sceneport::testing::emptyLines(document));
    }
    // What the first way back lost, it lost once: a second one keeps the
    // document as it is (a character outside the code page came back as
    // "？", which the code page holds).
    ASSERT_EQ(run({"-x", path("again.html"), "--output=" + path("01.txt")}).exitCode, 0);
    ASSERT_EQ(run({path("01.txt"), "--output=" + path("third.html")}).exitCode, 0);
    EXPECT_EQ(common::readWholeFile(path("third.html")), documentAgain);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<CorpusCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.script))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The table covers the whole corpus: a script added to it needs a row.
TEST(CorpusTable, NamesEveryScript) {
    SKIP_WITHOUT_CORPUS();
    std::set<std::string> scripts, listed;
    for (const auto& entry : fs::recursive_directory_iterator(corpus))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            scripts.insert(fs::relative(entry.path(), corpus).generic_string());
    for (const auto& c : cases) listed.insert(c.script);
    EXPECT_EQ(listed, scripts);
}

}  // namespace
