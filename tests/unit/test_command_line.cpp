// library: sceneport_cli
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "command_line.h"

namespace fs = std::filesystem;
using sceneport::Options;

namespace {

// What the command line handed to a conversion.
struct Handed {
    bool called = false;
    bool reverse = false;
    Options options;
    std::string bytes;
};

struct RunResult {
    int exitCode;
    std::string output;
    Handed handed;
    std::string errors;
};

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sceneport-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const fs::path& relative, const std::string& bytes) {
        fs::create_directories((dir / relative).parent_path());
        std::ofstream(dir / relative, std::ios::binary) << bytes;
    }

    RunResult run(std::vector<std::string> args) {
        RunResult result{0, {}, {}, {}};
        auto capture = [&result](bool reverse) {
            return [&result, reverse](const Options& options, std::string_view bytes, std::ostream&, std::ostream&) {
                result.handed = Handed{true, reverse, options, std::string(bytes)};
                return 0;
            };
        };
        args.insert(args.begin(), (dir / "sceneport").string());
        std::ostringstream out;
        std::ostringstream err;
        result.exitCode = sceneport::runCommandLine(args, out, err, {capture(false), capture(true)}, dir.string());
        result.output = out.str();
        result.errors = err.str();
        return result;
    }

    fs::path dir;
};

TEST_F(CommandLineTest, UsageTextAndExitCodesOfUnusableCommandLines) {
    write("00.txt", "x");
    const std::string usage = sceneport::usageText();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{}, 1},                                   // nothing at all
        {{"-p"}, 1},                               // no input left after the options
        {{"-v"}, 0},
        {{"-v", "anything", "--underline=center"}, 0},  // underline not looked at with -v
        {{"-v", "--bogus"}, 1},                    // read before the version flag
        {{"-p", "-p", "00.txt"}, 1},               // a flag taken once; the second is unknown
        {{"--output"}, 1},                         // text option without value
        {{"--underline=center", "00.txt"}, 1},
        {{"-q", "00.txt"}, 1},
    };
    for (const auto& c : cases) {
        auto result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << ::testing::PrintToString(c.args);
        EXPECT_EQ(result.output, usage) << ::testing::PrintToString(c.args);
        EXPECT_FALSE(result.handed.called);
    }
}

TEST_F(CommandLineTest, UsageTextIsExact) {
    const std::string text = sceneport::usageText();
    EXPECT_EQ(text.rfind("\nNScripter to Talebook v0.3.1\n", 0), 0u);
    const std::string tail =
        "\nUsage:\n"
        "  sceneport <input file or directory> [-option]\n"
        "  \n"
        "  input file or directory       input file name like 00.txt(Shift_JIS)\n"
        "                                seek from 00.txt to 99.txt if directory\n"
        "  --output=<output file>, -o    output file name like 00.html(UTF-8)\n"
        "                                default main.html\n"
        "  --print, -p                   only print, not output to file\n"
        "  --nonop, -n                   not output any 'tb_nop'\n"
        "  --caption=<caption>, -c       default caption for nav > h1\n"
        "  --underline=<v-align>, -u     set 'top' or 'middle' or 'bottom'\n"
        "                                default 'top' (480, 600, 720)\n"
        "  --version, -v                 show version of this\n"
        "  --tb2ns, -x                   reverse mode: Talebook to NScripter\n"
        "                                disable --caption, --underline\n"
        "                                default: input main.html, output 00.txt\n"
        "\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // Exactly one notice line between the version line and the empty line.
    auto afterVersion = text.find('\n', 1) + 1;
    auto noticeEnd = text.find('\n', afterVersion);
    EXPECT_GT(noticeEnd, afterVersion);
    EXPECT_EQ(text.substr(noticeEnd, 2), "\n\n");
}

TEST_F(CommandLineTest, OptionsHandedToTheForwardConversion) {
    write("00.txt", "script");
    const std::string defaultOutput = (dir / "main.html").string();
    struct Case {
        std::vector<std::string> args;
        std::string output;
        bool print;
        bool nonop;
        std::string caption;
        int underline;
    } cases[] = {
        {{"00.txt"}, defaultOutput, false, false, "選択してください", 480},
        {{"--output=out.html", "00.txt"}, "out.html", false, false, "選択してください", 480},
        {{"--output", "out.html", "00.txt"}, "out.html", false, false, "選択してください", 480},
        {{"-oout.html", "00.txt"}, "out.html", false, false, "選択してください", 480},
        {{"-o=out.html", "00.txt"}, "out.html", false, false, "選択してください", 480},
        {{"--OUTPUT=x", "00.txt"}, "x", false, false, "選択してください", 480},
        {{"--o=x", "00.txt"}, "x", false, false, "選択してください", 480},
        {{"00.txt", "-pn"}, defaultOutput, true, false, "選択してください", 480},  // -pn is -p with value n
        {{"--print=false", "-n", "00.txt"}, defaultOutput, true, true, "選択してください", 480},
        {{"--caption=a", "--caption=b", "00.txt"}, defaultOutput, false, false, "b", 480},
        {{"-c", "00.txt"}, defaultOutput, false, false, "", 480},  // short form without text: empty value
        {{"--underline=Middle", "00.txt"}, defaultOutput, false, false, "選択してください", 600},
        {{"-ubottom", "00.txt"}, defaultOutput, false, false, "選択してください", 720},
        {{"-u=TOP", "00.txt"}, defaultOutput, false, false, "選択してください", 480},
    };
    for (const auto& c : cases) {
        auto result = run(c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        ASSERT_TRUE(result.handed.called);
        EXPECT_FALSE(result.handed.reverse);
        EXPECT_EQ(result.handed.options.output, c.output);
        EXPECT_EQ(result.handed.options.print, c.print);
        EXPECT_EQ(result.handed.options.nonop, c.nonop);
        EXPECT_EQ(result.handed.options.caption, c.caption);
        EXPECT_EQ(result.handed.options.underline, c.underline);
        EXPECT_EQ(result.handed.bytes, "script");
    }
}

TEST_F(CommandLineTest, ShortOutputWithoutTextLeavesTheNextArgumentAsInput) {
    write("out.html", "the input");
    auto result = run({"-o", "out.html"});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.handed.options.output, (dir / "main.html").string());
    EXPECT_EQ(result.handed.bytes, "the input");
}

TEST_F(CommandLineTest, DoubleDashEndsOptionsAndCanBeTheInput) {
    write("--", "dashes");
    write("-p", "minus p");
    EXPECT_EQ(run({"--"}).handed.bytes, "dashes");
    auto result = run({"--", "-p"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.handed.options.print);
    EXPECT_EQ(result.handed.bytes, "dashes");
}

TEST_F(CommandLineTest, InputPathsResolveAgainstTheProgramDirectory) {
    write("scripts/00.txt", "relative");
    write("elsewhere/a.txt", "absolute");
    EXPECT_EQ(run({"scripts/00.txt"}).handed.bytes, "relative");
    EXPECT_EQ(run({(dir / "elsewhere/a.txt").string()}).handed.bytes, "absolute");
    auto missing = run({"nothing.txt"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.output, (dir / "nothing.txt").string() + " Not Found.\n");
    EXPECT_FALSE(missing.handed.called);
}

TEST_F(CommandLineTest, ForwardDirectoryJoinsNumberedScriptsByteForByte) {
    write("game/10.txt", "ten\n");
    write("game/00.txt", "zero-without-line-end");
    write("game/02.txt", "two\n");
    write("game/1.txt", "not a numbered name\n");
    write("game/100.txt", "beyond 99\n");
    fs::create_directories(dir / "game/05.txt");  // a folder, not a regular file
    auto result = run({"game"});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.handed.bytes, "zero-without-line-endtwo\nten\n");

    fs::create_directories(dir / "empty");
    auto empty = run({"empty"});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_TRUE(empty.handed.called);
    EXPECT_EQ(empty.handed.bytes, "");
}

TEST_F(CommandLineTest, ReverseModeInputsAndDefaults) {
    write("book/main.html", "<html/>");
    write("doc.html", "<html></html>");
    fs::create_directories(dir / "nodoc");

    auto fromDirectory = run({"-x", "book", "--underline=center", "--caption=ignored"});
    ASSERT_EQ(fromDirectory.exitCode, 0) << fromDirectory.output;
    EXPECT_TRUE(fromDirectory.handed.reverse);
    EXPECT_EQ(fromDirectory.handed.bytes, "<html/>");
    EXPECT_EQ(fromDirectory.handed.options.output, (dir / "00.txt").string());

    auto fromFile = run({"--TB2NS", "doc.html", "-o", "-p"});
    EXPECT_EQ(fromFile.handed.bytes, "<html></html>");
    EXPECT_TRUE(fromFile.handed.options.print);

    auto withoutDocument = run({"-x", "nodoc"});
    EXPECT_EQ(withoutDocument.exitCode, 2);
    EXPECT_EQ(withoutDocument.output, (dir / "nodoc" / "main.html").string() + " Not Found.\n");

    auto missing = run({"-x", "none"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.output, (dir / "none").string() + " Not Found.\n");
}

TEST_F(CommandLineTest, UnhandledErrorsAreDescribedWithExitCodeOne) {
    write("00.txt", "x");
    std::ostringstream out;
    auto failing = [](const Options&, std::string_view, std::ostream&, std::ostream&) -> int {
        throw std::runtime_error("disk on fire");
    };
    std::ostringstream err;
    int code = sceneport::runCommandLine({"sceneport", "00.txt"}, out, err, {failing, failing}, dir.string());
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.str().find("disk on fire"), std::string::npos);
    EXPECT_EQ(out.str().back(), '\n');
}

}  // namespace
