// library: sceneport_cli
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "script_files.h"

namespace {

using sceneport::formatLocation;
using sceneport::InputPiece;
using sceneport::ScriptLocation;
using sceneport::ScriptLocator;

// The files of a joined input, each given as its name and bytes, joined as a
// folder's files are: a line end follows a file that lacks one.
struct Joined {
    std::string bytes;
    std::vector<InputPiece> pieces;
};

Joined join(const std::vector<std::pair<std::string, std::string>>& files, std::string_view addedLineEnd = "\r\n") {
    Joined joined;
    for (const auto& [name, bytes] : files) {
        if (!joined.bytes.empty() && joined.bytes.back() != '\n' && joined.bytes.back() != '\r')
            joined.bytes += addedLineEnd;
        joined.pieces.push_back({name, joined.bytes.size(), bytes.size()});
        joined.bytes += bytes;
    }
    return joined;
}

// A line of the joined input is named by the file it came from and its line
// there, whatever the files' line ends.
TEST(ScriptLocator, NamesTheFileAndTheLineInIt) {
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::pair<std::size_t, std::string>> lines;  // joined line -> "file:line"
    } cases[] = {
        {"one file", {{"one.txt", "a\r\nb\r\nc"}}, {{1, "one.txt:1"}, {3, "one.txt:3"}}},
        {"CR LF, LF and CR line ends",
         {{"00.txt", "a\r\nb\r\n"}, {"01.txt", "c\nd\n\ne\n"}, {"02.txt", "f\rg"}},
         {{1, "00.txt:1"}, {2, "00.txt:2"}, {3, "01.txt:1"}, {5, "01.txt:3"}, {6, "01.txt:4"}, {7, "02.txt:1"},
          {8, "02.txt:2"}}},
        {"a file without a final line end is followed by one",
         {{"0.txt", "a\r\nb"}, {"1.txt", "*label\r\n"}, {"01.txt", "c"}, {"03.txt", "d\r\ne\r\n"}},
         {{2, "0.txt:2"}, {3, "1.txt:1"}, {4, "01.txt:1"}, {5, "03.txt:1"}, {6, "03.txt:2"}}},
        {"a line past the last file is counted on from its start",
         {{"00.txt", "a\n"}, {"01.txt", "b\n"}}, {{2, "01.txt:1"}, {5, "01.txt:4"}}},
        // The CR ending one file and the LF starting the next are one line end:
        // the line belongs to the first file, the next file's lines follow on.
        {"a CR LF cut between two files",
         {{"00.txt", "a\r"}, {"01.txt", "\nb\nc\n"}}, {{1, "00.txt:1"}, {2, "01.txt:2"}, {3, "01.txt:3"}}},
        {"a file of one line end", {{"00.txt", "a\n"}, {"01.txt", "\n"}, {"02.txt", "b\n"}},
         {{1, "00.txt:1"}, {2, "01.txt:1"}, {3, "02.txt:1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Joined joined = join(c.files);
        const ScriptLocator locator(joined.bytes, joined.pieces);
        for (const auto& [line, named] : c.lines) EXPECT_EQ(formatLocation(locator.locate(line)), named) << line;
    }
}

// Without files a line keeps its number in the joined input.
TEST(ScriptLocator, WithoutFilesALineKeepsItsNumber) {
    const ScriptLocation location = ScriptLocator().locate(12);
    EXPECT_EQ(location.file, "");
    EXPECT_EQ(location.line, 12u);
    EXPECT_EQ(formatLocation(location), "line 12");
}

TEST(ScriptLocator, FormatsAsReportsBegin) {
    struct Case {
        ScriptLocation location;
        std::string formatted;
    } cases[] = {
        {{"03.txt", 12}, "03.txt:12"},
        {{"<stdin>", 1}, "<stdin>:1"},
        {{"game/0.utf", 7}, "game/0.utf:7"},
        {{"", 3}, "line 3"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatLocation(c.location), c.formatted);
}

}  // namespace
