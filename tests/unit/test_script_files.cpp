// library: sceneport_cli
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "import/nscr/charset.h"
#include "script_files.h"

namespace fs = std::filesystem;

namespace {

using sceneport::findFolderScripts;
using sceneport::ScriptEncoding;
using sceneport::ScriptText;

const std::string bom = "\xEF\xBB\xBF";

// How "nscript.dat" stores a script: every byte XOR 0x84.
std::string obfuscated(std::string bytes) {
    for (char& byte : bytes) byte = static_cast<char>(static_cast<unsigned char>(byte) ^ 0x84);
    return bytes;
}

class ScriptFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sceneport-script-files-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A fresh folder holding these files; a name ending in "/" is a folder.
    std::string folder(const std::map<std::string, std::string>& files) {
        const fs::path folder = dir / ("game" + std::to_string(++folders));
        fs::create_directories(folder);
        for (const auto& [name, bytes] : files) {
            if (name.back() == '/') fs::create_directories(folder / name);
            else std::ofstream(folder / name, std::ios::binary) << bytes;
        }
        return folder.string();
    }

    std::string file(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }

    fs::path dir;
    int folders = 0;
};

std::vector<std::string> namesOf(const std::vector<sceneport::InputPiece>& pieces) {
    std::vector<std::string> names;
    for (const auto& piece : pieces) names.push_back(piece.name);
    return names;
}

// A folder's scripts are the files the engine reads, in its order; each is
// decoded by its own rule.
TEST_F(ScriptFilesTest, FolderScriptsInTheEnginesOrderEachByItsOwnRule) {
    const std::string sjisNihon = nscr::toShiftJis("日本\n");
    struct Case {
        std::string what;
        std::map<std::string, std::string> files;
        std::string joined;
        ScriptEncoding encoding;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a folder of 0.txt", {{"0.txt", "zero\n"}}, "zero\n", ScriptEncoding::shiftJis, {"0.txt"}},
        {"one digit before two, in number order; past 99 and folders left alone",
         {{"10.txt", "ten\n"}, {"00.txt", "zero-zero"}, {"02.txt", "two\n"}, {"1.txt", "one\n"},
          {"01.txt", "zero-one\n"}, {"0.txt", "zero\n"}, {"100.txt", "beyond\n"}, {"05.txt/", ""},
          {"99.txt", "last\n"}, {"010.txt", "not a name\n"}},
         "zero\nzero-zero\r\none\nzero-one\ntwo\nten\nlast\n", ScriptEncoding::shiftJis,
         {"0.txt", "00.txt", "1.txt", "01.txt", "02.txt", "10.txt", "99.txt"}},
        {"nscript.dat where no text script is", {{"nscript.dat", obfuscated("*define\r\n")}, {"readme.md", "x"}},
         "*define\r\n", ScriptEncoding::shiftJis, {"nscript.dat"}},
        {"nscript.dat left alone beside a text script",
         {{"nscript.dat", obfuscated("*define\r\n")}, {"5.txt", "five\n"}}, "five\n", ScriptEncoding::shiftJis,
         {"5.txt"}},
        {"UTF-8 scripts named .utf, read instead of the .txt beside them",
         {{"0.utf", "`English\n"}, {"01.utf", "英語\n"}, {"0.txt", sjisNihon}}, "`English\n英語\n",
         ScriptEncoding::utf8, {"0.utf", "01.utf"}},
        {"byte order marks dropped", {{"00.txt", bom + "英語\n"}, {"01.txt", bom + "続き\n"}}, "英語\n続き\n",
         ScriptEncoding::utf8, {"00.txt", "01.txt"}},
        {"a file of only a mark is empty", {{"00.txt", bom}, {"01.txt", bom + "a"}}, "a", ScriptEncoding::utf8,
         {"01.txt"}},
        {"Shift_JIS decoded where any file is UTF-8",
         {{"00.txt", sjisNihon}, {"01.txt", bom + "英語"}, {"02.txt", nscr::toShiftJis("続き")}},
         "日本\n英語\r\n続き", ScriptEncoding::utf8, {"00.txt", "01.txt", "02.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto scripts = findFolderScripts(folder(c.files));
        const ScriptText text = ScriptText::fromFolder(scripts.paths);
        EXPECT_EQ(text.bytes(), c.joined);
        EXPECT_EQ(text.encoding(), c.encoding);
        EXPECT_EQ(namesOf(text.pieces()), c.pieces);
    }
}

// A folder with none of the scripts is reported by the name the reverse
// direction writes a script under.
TEST_F(ScriptFilesTest, FolderWithoutScriptsNamesItsFirstScript) {
    const std::string game = folder({{"100.txt", "x"}, {"0.text", "x"}, {"nscript.___", "x"}, {"0.txt/", ""}});
    const auto scripts = findFolderScripts(game);
    EXPECT_TRUE(scripts.paths.empty());
    EXPECT_EQ(scripts.firstLookedFor, game + "/00.txt");
}

// The pieces of a mixed folder sit where their decoded text is; after a NUL
// byte, which ends the script, the files' bytes are kept as read, so that what
// is left out is counted in them.
TEST_F(ScriptFilesTest, MixedFolderPiecesAndNul) {
    const std::string sjis = nscr::toShiftJis("日本");
    const std::string cut = sjis + std::string("\0", 1) + sjis + "\n";
    const auto scripts = findFolderScripts(folder({{"0.txt", sjis + "\n"}, {"1.txt", bom + "é\n"},
                                                   {"2.txt", cut}, {"3.txt", sjis + "\n"}}));
    const ScriptText text = ScriptText::fromFolder(scripts.paths);
    EXPECT_EQ(text.bytes(), "日本\né\n日本" + std::string("\0", 1) + sjis + "\n" + sjis + "\n");
    const auto& pieces = text.pieces();
    ASSERT_EQ(pieces.size(), 4u);
    const std::string_view bytes = text.bytes();
    EXPECT_EQ(bytes.substr(pieces[1].start, pieces[1].size), "é\n");
    EXPECT_EQ(bytes.substr(pieces[2].start, pieces[2].size), "日本" + std::string("\0", 1) + sjis + "\n");
    EXPECT_EQ(bytes.substr(pieces[3].start, pieces[3].size), sjis + "\n");
    std::ostringstream warned;
    sceneport::warnOfNul(bytes, pieces, sceneport::ScriptLocator(bytes, pieces), warned);
    EXPECT_EQ(warned.str(), "2.txt:1: warning: a NUL byte ends the script here; the " +
                                std::to_string(sjis.size() * 2 + 2) + " bytes after it (1 later file) are left out\n");
}

// A single file, or standard input, is read by the same rules, named as given.
TEST_F(ScriptFilesTest, SingleFileByItsOwnRule) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string text;
        ScriptEncoding encoding;
    } cases[] = {
        {"00.txt", nscr::toShiftJis("日本\n"), nscr::toShiftJis("日本\n"), ScriptEncoding::shiftJis},
        {"script.txt", bom + "英語\n", "英語\n", ScriptEncoding::utf8},
        {"0.utf", "英語\n", "英語\n", ScriptEncoding::utf8},
        {"0.utf", bom + "英語\n", "英語\n", ScriptEncoding::utf8},
        // The English-engine forks' name for a UTF-8 script given directly.
        {"0.utf.txt", "英語\n", "英語\n", ScriptEncoding::utf8},
        {"utf.txt", nscr::toShiftJis("日本\n"), nscr::toShiftJis("日本\n"), ScriptEncoding::shiftJis},
        {"nscript.dat", obfuscated(nscr::toShiftJis("日本\n")), nscr::toShiftJis("日本\n"), ScriptEncoding::shiftJis},
        {"nscript.dat", obfuscated(bom + "英語\n"), "英語\n", ScriptEncoding::utf8},
        {"mark.txt", bom, "", ScriptEncoding::utf8},
        {"part.txt", "\xEF\xBB", "\xEF\xBB", ScriptEncoding::shiftJis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.bytes);
        const ScriptText text = ScriptText::fromFile(file(c.name, c.bytes), "given/" + c.name);
        EXPECT_EQ(text.bytes(), c.text);
        EXPECT_EQ(text.encoding(), c.encoding);
        ASSERT_EQ(text.pieces().size(), 1u);
        EXPECT_EQ(text.pieces()[0].name, "given/" + c.name);
        EXPECT_EQ(text.pieces()[0].size, c.text.size());
        if (c.name == "nscript.dat") continue;  // a name, not a content, of a stream
        const ScriptText streamed = ScriptText::fromBytes(c.bytes, "<stdin>");
        EXPECT_EQ(streamed.bytes(), c.name == "0.utf" ? c.text : c.bytes.substr(c.bytes.rfind(bom, 0) == 0 ? 3 : 0));
    }
}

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
        {"a CR LF cut between two files after the first file's first line",
         {{"00.txt", "a\nb\r"}, {"01.txt", "\nc\n"}, {"02.txt", "d\n"}},
         {{1, "00.txt:1"}, {2, "00.txt:2"}, {3, "01.txt:2"}, {4, "02.txt:1"}}},
        {"a file of the LF of a CR LF alone",
         {{"00.txt", "a\r"}, {"01.txt", "\n"}, {"02.txt", "b\n"}}, {{1, "00.txt:1"}, {2, "02.txt:1"}}},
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

// The NUL byte that ends the script is named by the file and line it stands
// in, as a conversion error there would be, with what it leaves out.
TEST(ScriptLocator, NamesWhereANulByteEndsTheScript) {
    const std::string nul(1, '\0');
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string warning;
    } cases[] = {
        {"no NUL byte", {{"00.txt", "a\n"}, {"01.txt", "b\n"}}, ""},
        {"in a later file", {{"00.txt", "a\n"}, {"01.txt", "b\r\nc" + nul + "d\r\n"}},
         "01.txt:2: warning: a NUL byte ends the script here; the 3 bytes after it are left out\n"},
        {"before later files", {{"0.txt", "a" + nul + "b\n"}, {"1.txt", "c\n"}, {"2.txt", "d\n"}},
         "0.txt:1: warning: a NUL byte ends the script here; the 6 bytes after it (2 later files) are left out\n"},
        {"in the line a CR LF cut between two files ends",
         {{"00.txt", "a\nb" + nul + "\r"}, {"01.txt", "\nc\n"}},
         "00.txt:2: warning: a NUL byte ends the script here; the 4 bytes after it (1 later file) are left out\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Joined joined = join(c.files);
        std::ostringstream warned;
        sceneport::warnOfNul(joined.bytes, joined.pieces, ScriptLocator(joined.bytes, joined.pieces), warned);
        EXPECT_EQ(warned.str(), c.warning);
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
