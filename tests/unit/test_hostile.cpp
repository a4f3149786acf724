// library: sceneport_cli
// Hostile and failing inputs through the whole program: files in, files out.
// Huge lines and documents give a result or a clear error (never a crash or a
// hang); a run that fails writes nothing, leaves no temporary file and leaves
// an existing output as it was; bytes that are not valid text are replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pthread.h>
#include <stdexcept>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "command_line.h"
#include "common/file_io.h"

namespace {

namespace fs = std::filesystem;

std::string repeat(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

std::size_t countOf(std::string_view text, std::string_view needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

// Shift_JIS bytes of the few characters used here.
const std::string sjisA = "\x82\xA0";                                  // あ
const std::string sjisRuby = "(\x8A\xBF/\x82\xA9\x82\xF1)";            // (漢/かん)
const std::string scriptHead = "*define\r\ngame\r\n*start\r\n";

// The generated definition section of every reverse result.
const std::string reverseHead = "*define\r\nlinepage\r\n\r\ngame\r\n\r\n*start\r\n";

// A document as the forward direction writes it, around the given contents
// lines (each already indented and ended).
std::string documentWith(const std::string& contents) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<html>\r\n\t<head>\r\n\t  <title />\r\n"
           "\t</head>\r\n\t<body>\r\n\t\t<h1></h1>\r\n\t\t<div id=\"contents\">\r\n" +
           contents + "\t\t</div>\r\n\t</body>\r\n</html>\r\n";
}

struct RunResult {
    int exitCode;
    std::string out;
};

class HostileTest : public testing::Test {
protected:
    void SetUp() override {
        // One folder per test; a parameterised test's name holds a "/".
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir = fs::temp_directory_path() / ("sceneport-hostile-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(dir, ignored);
    }

    void write(const fs::path& relative, std::string_view bytes) {
        fs::create_directories((dir / relative).parent_path());
        std::ofstream(dir / relative, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string read(const fs::path& relative) const { return common::readWholeFile(dir / relative); }

    // The program run with the test folder as its own folder.
    RunResult run(std::vector<std::string> args) const {
        args.insert(args.begin(), (dir / "sceneport").string());
        std::ostringstream out;
        std::ostringstream err;
        const int exitCode = sceneport::runCommandLine(args, out, err, sceneport::defaultConversions(), dir.string());
        return RunResult{exitCode, out.str() + err.str()};
    }

    // The same on a thread with a small stack: a conversion that recursed once
    // per token, command or element would overflow it (and crash the test)
    // on an input of a hundred thousand of them, where the usual stack would
    // take millions to overflow.
    RunResult runOnSmallStack(std::vector<std::string> args) const {
        struct Call {
            const HostileTest* test;
            std::vector<std::string> args;
            RunResult result;
        } call{this, std::move(args), {}};
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, smallStackBytes);
        pthread_t thread;
        const int created = pthread_create(
            &thread, &attributes,
            [](void* data) -> void* {
                auto& c = *static_cast<Call*>(data);
                c.result = c.test->run(std::move(c.args));
                return nullptr;
            },
            &call);
        pthread_attr_destroy(&attributes);
        if (created != 0) throw std::runtime_error("cannot start a thread");
        pthread_join(thread, nullptr);
        return call.result;
    }

    // Room for the conversion's own frames, not for one frame per input item.
    static constexpr std::size_t smallStackBytes = 512 * 1024;

    // Every entry under the folder, as relative paths.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            names.insert(fs::relative(entry.path(), dir).generic_string());
        return names;
    }

    fs::path dir;
};

// --- Bounded work on huge input ------------------------------------------

// One script body line, converted forward and then back: the document and the
// script that the round trip gives.
struct LongLineCase {
    const char* name;
    std::function<std::string()> line;  // Shift_JIS bytes, without line end
    // What both documents must hold: a piece of text and how many times.
    std::string piece;
    std::size_t count;
    // The reverse conversion gives the line back byte for byte.
    bool linesBack;
};

void PrintTo(const LongLineCase& c, std::ostream* os) { *os << c.name; }

class LongLines : public HostileTest, public testing::WithParamInterface<LongLineCase> {};

TEST_P(LongLines, ConvertForwardAndBack) {
    const LongLineCase& c = GetParam();
    const std::string line = c.line();
    write("00.txt", scriptHead + line + "\r\n");

    const RunResult forward = runOnSmallStack({"00.txt"});
    ASSERT_EQ(forward.exitCode, 0) << forward.out.substr(0, 500);
    // No report; a command word without a document element is summed up in
    // one warning line, however many parameters it has.
    EXPECT_EQ(forward.out, line.starts_with("quake ")
                               ? "warning: \"quake\" gives no document element: left out once, first at 00.txt:4\n"
                               : "");
    const std::string document = read("main.html");
    EXPECT_EQ(countOf(document, c.piece), c.count);

    // Named: the default output does not replace the script converted.
    const RunResult reverse = runOnSmallStack({"-x", "main.html", "--output=" + (dir / "00.txt").string()});
    ASSERT_EQ(reverse.exitCode, 0) << reverse.out.substr(0, 500);
    const std::string script = read("00.txt");
    ASSERT_EQ(script.rfind("*define\r\n", 0), 0u);
    if (c.linesBack) {
        EXPECT_TRUE(script == reverseHead + line + "\r\n") << "script differs";
    }

    // The script written back converts forward again.
    const RunResult forwardAgain = runOnSmallStack({"00.txt", "--output=" + (dir / "again.html").string()});
    ASSERT_EQ(forwardAgain.exitCode, 0) << forwardAgain.out.substr(0, 500);
    const std::string again = read("again.html");
    EXPECT_EQ(countOf(again, c.piece), c.count);
    if (c.linesBack) {
        EXPECT_TRUE(again == document) << "document differs";
    }
}

constexpr std::size_t megabytes = 1 << 20;

INSTANTIATE_TEST_SUITE_P(
    Table, LongLines,
    testing::Values(
        // Ten megabytes of story text on one line.
        LongLineCase{"TenMegabytesOfText", [] { return repeat(sjisA, 5 * megabytes); },
                     repeat("\xE3\x81\x82", 5 * megabytes) + "<br />", 1, true},
        // A hundred thousand ruby groups on one line: a hundred thousand
        // tokens and commands, half a million elements in the document.
        LongLineCase{"HundredThousandRubyGroups", [] { return repeat(sjisRuby, 100000); },
                     "<ruby><rb>\xE6\xBC\xA2</rb><rp>(</rp><rt>\xE3\x81\x8B\xE3\x82\x93</rt><rp>)</rp></ruby>",
                     100000, true},
        // Many statements joined by ":".
        LongLineCase{"StatementsJoinedByColons", [] { return repeat("wait 1:", 150000); },
                     "<tb_wait time=\"0.001\" />", 150000, false},
        // One choice block of very many choices.
        LongLineCase{"SelectWithManyChoices",
                     [] { return "select " + repeat("\"a\",*l,", 150000) + "\"a\",*l"; },
                     "<a href=\"#l\">a</a>", 150001, false},
        // One condition of very many terms.
        LongLineCase{"LongCondition",
                     [] { return "if %1==1" + repeat("&&%1==1", 150000) + " goto *l"; },
                     "save:i", 150001, false},
        // One number expression of very many terms.
        LongLineCase{"LongExpression", [] { return "mov %1,1" + repeat("+1", 500000); },
                     "+1", 500000, false},
        // A jump table of very many labels.
        LongLineCase{"TablegotoWithManyLabels", [] { return "tablegoto %1" + repeat(",*l", 50000); },
                     "href=\"#l\"", 50000, false},
        // Text alternating with variables and click waits.
        // (a variable shown in text comes back as a string variable).
        LongLineCase{"TextVariablesAndWaits", [] { return repeat(sjisA + "%1" + sjisA + "@", 150000); },
                     "#{save:", 150000, false},
        // Tokens that no handler takes.
        LongLineCase{"UnknownCommandWithManyParameters",
                     [] { return "quake " + repeat("1,", 500000) + "1"; }, "<div id=\"contents\">\r\n\t\t</div>", 1, false}));

TEST_F(HostileTest, TenMegabyteAttributeValueConvertsBack) {
    const std::string src = repeat("abcdefghij", megabytes);
    write("main.html", documentWith("\t\t\t<img src=\"" + src + "\" id=\"bg\" />\r\n"));
    const RunResult reverse = run({"-x", "main.html"});
    ASSERT_EQ(reverse.exitCode, 0) << reverse.out.substr(0, 500);
    EXPECT_TRUE(read("00.txt") == reverseHead + "bg \"" + src + "\",1\r\n");
}

TEST_F(HostileTest, MillionNestedParagraphsStopWithOneLineError) {
    write("main.html", documentWith(repeat("<p>", 1000000) + "x" + repeat("</p>", 1000000)));
    write("00.txt", "old");
    const auto before = listing();
    const RunResult reverse = run({"-x", "main.html", "--output=" + (dir / "00.txt").string()});
    EXPECT_EQ(reverse.exitCode, 1);
    EXPECT_EQ(reverse.out.rfind("error: ", 0), 0u) << reverse.out.substr(0, 500);
    EXPECT_NE(reverse.out.find("nested deeper than 100000 levels"), std::string::npos) << reverse.out.substr(0, 500);
    EXPECT_EQ(std::count(reverse.out.begin(), reverse.out.end(), '\n'), 1);
    EXPECT_EQ(reverse.out.back(), '\n');
    EXPECT_EQ(read("00.txt"), "old");
    EXPECT_EQ(listing(), before);
}

TEST_F(HostileTest, MillionNestedUnknownElementsConvertBack) {
    write("main.html", documentWith(repeat("<x>", 1000000) + "deep" + repeat("</x>", 1000000) + "\r\n"));
    const RunResult reverse = run({"-x", "main.html"});
    ASSERT_EQ(reverse.exitCode, 0) << reverse.out.substr(0, 500);
    EXPECT_EQ(read("00.txt"), reverseHead + "`deep\r\n");
}

// --- Nothing lost on failure ---------------------------------------------

struct UnwritableCase {
    const char* name;
    bool reverse;
    std::string output;  // relative to the test folder
    std::string reason;  // the system's description of the failure
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class UnwritableOutput : public HostileTest, public testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableOutput, OneLineErrorAndNoFileLeft) {
    const UnwritableCase& c = GetParam();
    write("00.txt", scriptHead + sjisA + "\r\n");
    write("main.html", documentWith("\t\t\tx<br />\r\n"));
    fs::create_directories(dir / "folder");
    write("folder/keep.txt", "kept");
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    if (c.output.starts_with("locked/") && ::access((dir / "locked").c_str(), W_OK) == 0)
        GTEST_SKIP() << "a read-only folder is writable for this user (root)";

    const auto before = listing();
    const fs::path output = dir / c.output;
    const RunResult result = c.reverse ? run({"-x", "main.html", "--output=" + output.string()})
                                 : run({"00.txt", "-o=" + output.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "error: cannot write " + output.string() + ": " + c.reason + "\n");
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(read("folder/keep.txt"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableOutput,
    testing::Values(UnwritableCase{"ForwardIntoFolder", false, "folder", "Is a directory"},
                    UnwritableCase{"ReverseIntoFolder", true, "folder", "Is a directory"},
                    UnwritableCase{"ForwardIntoMissingFolder", false, "missing/main.html", "No such file or directory"},
                    UnwritableCase{"ReverseIntoMissingFolder", true, "missing/00.txt", "No such file or directory"},
                    UnwritableCase{"ForwardIntoReadOnlyFolder", false, "locked/main.html", "Permission denied"},
                    UnwritableCase{"ReverseIntoReadOnlyFolder", true, "locked/00.txt", "Permission denied"}));

// A run that stops (a line that cannot be converted, a tokenizer error, a
// document that cannot be read) leaves the existing output as it was and no
// temporary file beside it.
struct FailingRunCase {
    const char* name;
    bool reverse;
    std::string input;
    int exitCode;
    std::string outputStart;
};

void PrintTo(const FailingRunCase& c, std::ostream* os) { *os << c.name; }

class FailingRun : public HostileTest, public testing::WithParamInterface<FailingRunCase> {};

TEST_P(FailingRun, LeavesExistingOutputAlone) {
    const FailingRunCase& c = GetParam();
    const std::string inputName = c.reverse ? "in.html" : "in.txt";
    const std::string outputName = c.reverse ? "00.txt" : "main.html";
    write(inputName, c.input);
    write(outputName, "old output");
    const auto before = listing();
    const std::string output = "--output=" + (dir / outputName).string();
    const RunResult result = c.reverse ? run({"-x", inputName, output}) : run({inputName, output});
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out.rfind(c.outputStart, 0), 0u) << result.out;
    EXPECT_EQ(read(outputName), "old output");
    EXPECT_EQ(listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailingRun,
    testing::Values(
        FailingRunCase{"ForwardLineError", false, scriptHead + sjisA + "\r\nld x,\"a.png\",1\r\n", 10, "line 5: "},
        FailingRunCase{"ForwardTokenizerError", false, scriptHead + "!x\r\n", 1, "error: 3: "},
        FailingRunCase{"ReverseVisitError", true, documentWith("\t\t\t<img src=\"a.png\" id=\"5\" />\r\n"), 10,
                       "conversion error: "},
        FailingRunCase{"ReverseUnreadableDocument", true, documentWith("\t\t\t<img src=a.png />\r\n"), 1,
                       "error: "}));

TEST_F(HostileTest, UnreadableInputIsOneLineError) {
    // Reading the process's own memory file from its start fails, even for
    // root; it stands in for a file that cannot be read.
    const std::string unreadable = "/proc/self/mem";
    if (!fs::exists(unreadable)) GTEST_SKIP() << unreadable << " is not there";
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse" : "forward");
        const auto before = listing();
        const RunResult result = reverse ? run({"-x", unreadable}) : run({unreadable});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out.rfind("error: cannot read " + unreadable + ": ", 0), 0u) << result.out;
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
        EXPECT_EQ(listing(), before);
    }
}

TEST_F(HostileTest, FolderNamedLikeAScriptIsSkipped) {
    fs::create_directories(dir / "game/00.txt");
    write("game/01.txt", scriptHead + sjisA + "\r\n");
    const RunResult result = run({"game"});
    ASSERT_EQ(result.exitCode, 0) << result.out;
    EXPECT_NE(read("main.html").find("\t\t\t\xE3\x81\x82<br />\r\n"), std::string::npos);

    fs::create_directories(dir / "book/main.html");
    const RunResult reverse = run({"-x", "book"});
    EXPECT_EQ(reverse.exitCode, 2);
    EXPECT_EQ(reverse.out, (dir / "book/main.html").string() + " Not Found.\n");
}

// --- Bytes that are not valid text ---------------------------------------

TEST_F(HostileTest, InvalidShiftJisBecomesReplacementCharacters) {
    // A lead byte just before the line end (which must stay a line end), and
    // bytes that no character of the code page uses.
    write("00.txt", scriptHead + sjisA + "\x82\r\n" + sjisA + "\xFF\xFD" + sjisA + "\r\n");
    const RunResult result = run({"00.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.out;
    const std::string a = "\xE3\x81\x82", replacement = "\xEF\xBF\xBD";
    EXPECT_NE(read("main.html").find("\t\t\t" + a + replacement + "<br />\r\n\t\t\t" + a + replacement +
                                     replacement + a + "<br />\r\n"),
              std::string::npos)
        << read("main.html");
}

TEST_F(HostileTest, InvalidUtf8BecomesFullWidthQuestionMarks) {
    // A stray continuation byte, a cut sequence, an overlong form and a
    // surrogate, in text, in a file name and in a comment. Each byte that
    // starts no well-formed character is replaced on its own.
    write("main.html", documentWith("\t\t\t\xE3\x81\x82\x80\xE3\x81<br />\r\n"
                                    "\t\t\t<img src=\"a\xC0\xAF.png\" id=\"bg\" />\r\n"
                                    "\t\t\t<tb_nop>l\xED\xA0\x80</tb_nop>\r\n"));
    const RunResult result = run({"-x", "main.html"});
    ASSERT_EQ(result.exitCode, 0) << result.out;
    const std::string q = "\x81\x48";  // ？
    EXPECT_EQ(read("00.txt"), reverseHead + sjisA + q + q + q + "\r\nbg \"a" + q + q + ".png\",1\r\n;l" + q + q + q + "\r\n");
}

}  // namespace
