// library: sceneport_forward
// Every script of the shared corpus of real NScripter scripts converts forward
// without a crash: a document (exit 0), a reported line (exit 10), or, for a
// line the tokenizer rejects, a tokenizer error. Every document read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/file_io.h"
#include "import/nscr/token.h"
#include "sceneport/converter.h"
#include "talebook/document.h"
#include "xml_check.h"

namespace sceneport {
namespace {

namespace fs = std::filesystem;

const fs::path corpus = fs::path(SCENEPORT_SHARED_DIR) / "corpus";

// Scripts with a line that the tokenizer rightly rejects: the start of the
// error message (0-based line index and the tokenizer's message).
const std::map<std::string, std::string> tokenizerFailures = {
    // A Japanese line with half-width phrases between backquotes
    // ("` How are you? `"): the "?" there is an array, for the engine too.
    {"onscripter-en-test/00.txt", "341: "},
};

// The corpus lies beside the project, not in it: a clone on its own has none.
#define SKIP_WITHOUT_CORPUS()                                                        \
    do {                                                                             \
        if (!fs::is_directory(corpus))                                               \
            GTEST_SKIP() << "no shared corpus of real scripts at " << corpus.string(); \
    } while (false)

std::vector<fs::path> corpusScripts() {
    std::vector<fs::path> scripts;
    for (const auto& entry : fs::recursive_directory_iterator(corpus))
        if (entry.is_regular_file() && entry.path().extension() == ".txt") scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

TEST(Corpus, EveryScriptConvertsOrStopsAtAReportedLine) {
    SKIP_WITHOUT_CORPUS();
    const auto scripts = corpusScripts();
    ASSERT_GE(scripts.size(), 16u) << corpus;
    std::size_t documents = 0;
    for (const auto& path : scripts) {
        const std::string name = fs::relative(path, corpus).generic_string();
        SCOPED_TRACE(name);
        const std::string bytes = common::readWholeFile(path);
        const auto failure = tokenizerFailures.find(name);
        ForwardResult result = convertScriptToDocument(Options{}, bytes);
        if (result.outcome.status == ForwardOutcome::Status::lineNotTokenized) {
            const std::string error = std::to_string(result.outcome.lineNumber - 1) + ": " + result.outcome.message;
            ASSERT_NE(failure, tokenizerFailures.end()) << error;
            EXPECT_TRUE(error.starts_with(failure->second)) << error;
            continue;
        }
        EXPECT_EQ(failure, tokenizerFailures.end()) << "expected a tokenizer error";
        if (result.outcome.status == ForwardOutcome::Status::lineNotConverted) {
            EXPECT_GT(result.outcome.lineNumber, 0u);
            EXPECT_FALSE(result.outcome.message.empty());
            continue;
        }
        ASSERT_TRUE(result.outcome.converted());
        ++documents;
        const std::string text = result.document.toText();
        EXPECT_EQ(testing::xmlWellFormednessError(text), "");
        const talebook::Talebook readBack(text);
        EXPECT_EQ(readBack.title, result.document.title);
        EXPECT_EQ(readBack.caption, result.document.caption);
        EXPECT_EQ(readBack.commands.empty(), result.document.commands.empty());
    }
    // Most of the corpus gives a document; a run that reports every script
    // would hide a broken driver.
    EXPECT_GE(documents, 5u);
}

// The document that a run writes as it converts has the bytes of toText; a
// run that stops leaves no file.
TEST(Corpus, WrittenDocumentsAreTheirText) {
    SKIP_WITHOUT_CORPUS();
    // A folder of this process's own: runs of the suite side by side do not
    // share it.
    const fs::path directory =
        fs::temp_directory_path() / ("sceneport_test_corpus_written_" + std::to_string(::getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    Options options;
    options.output = (directory / "main.html").string();
    for (const auto& path : corpusScripts()) {
        SCOPED_TRACE(fs::relative(path, corpus).generic_string());
        const std::string bytes = common::readWholeFile(path);
        std::string expected;
        ForwardResult result = convertScriptToDocument(Options{}, bytes);
        if (result.outcome.converted()) expected = result.document.toText();
        fs::remove(options.output);
        {
            // As the program writes it: the file replaces the output only
            // once the conversion succeeded.
            common::AtomicFileWriter file{fs::path(options.output)};
            std::ostringstream warnings;
            const ForwardOutcome outcome = convertScript(options, bytes, file, &warnings);
            EXPECT_EQ(outcome.converted(), !expected.empty());
            if (outcome.converted()) file.commit();
        }
        if (expected.empty()) {
            EXPECT_TRUE(fs::is_empty(directory));
        } else {
            EXPECT_TRUE(common::readWholeFile(options.output) == expected);
        }
    }
    fs::remove_all(directory);
}

}  // namespace
}  // namespace sceneport
