// library: sceneport_cli
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "command_line.h"
#include "common/file_io.h"
#include "import/nscr/charset.h"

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

std::string convertedText(std::string_view bytes) { return "converted " + std::string(bytes); }

class CommandLineTest : public ::testing::Test {
protected:
    // Outputs named relative to the working directory are written there.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sceneport-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        workingDirectory = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(workingDirectory);
        fs::remove_all(dir);
    }

    void write(const fs::path& relative, const std::string& bytes) {
        fs::create_directories((dir / relative).parent_path());
        std::ofstream(dir / relative, std::ios::binary) << bytes;
    }

    // The standard output and standard error of a run whose forward
    // conversion writes `document` (in pieces that cut its characters) and
    // whose reverse conversion writes `script`, in the console's `console`
    // character set. Every such run exits 0.
    struct Shown {
        std::string out;
        std::string err;
    };
    Shown showResult(const std::vector<std::string>& options, sceneport::ConsoleEncoding console,
                     const std::string& document, const std::string& script) {
        auto forward = [&](const Options&, std::string_view, common::ByteSink& sink, std::ostream*) {
            constexpr std::size_t piece = 65537;
            for (std::size_t at = 0; at < document.size(); at += piece)
                sink.write(std::string_view(document).substr(at, piece));
            return sceneport::ForwardOutcome{};
        };
        auto reverse = [&](const Options&, std::string_view, common::ByteSink& sink, std::ostream*) {
            sink.write(script);
            return tb2ns::ReverseOutcome{};
        };
        std::vector<std::string> args = {"sceneport"};
        args.insert(args.end(), options.begin(), options.end());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(sceneport::runCommandLine(args, out, err, {forward, reverse}, dir.string(), console), 0);
        return {out.str(), err.str()};
    }

    RunResult run(std::vector<std::string> args) {
        RunResult result{0, {}, {}, {}};
        // Each conversion writes what it was handed into its sink.
        auto forward = [&result](const Options& options, std::string_view bytes, common::ByteSink& sink,
                                 std::ostream*) {
            result.handed = Handed{true, false, options, std::string(bytes)};
            sink.write(convertedText(bytes));
            return sceneport::ForwardOutcome{};
        };
        auto reverse = [&result](const Options& options, std::string_view bytes, common::ByteSink& sink,
                                 std::ostream*) {
            result.handed = Handed{true, true, options, std::string(bytes)};
            sink.write(convertedText(bytes));
            return tb2ns::ReverseOutcome{};
        };
        args.insert(args.begin(), (dir / "sceneport").string());
        std::ostringstream out;
        std::ostringstream err;
        result.exitCode = sceneport::runCommandLine(args, out, err, {forward, reverse}, dir.string());
        result.output = out.str();
        result.errors = err.str();
        return result;
    }

    fs::path dir;
    fs::path workingDirectory;
};

TEST_F(CommandLineTest, UsageTextAndExitCodesOfUnusableCommandLines) {
    write("00.txt", "x");
    write("main.html", "<html/>");
    const std::string usage = sceneport::usageText();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string reason;  // the line on standard error
    } cases[] = {
        {{}, 1, ""},                                   // nothing at all
        {{"-p"}, 1, ""},                               // no input left after the options
        {{"-v"}, 0, ""},
        {{"-v", "anything", "--underline=center"}, 0, ""},  // underline not looked at with -v
        {{"-v", "--bogus"}, 1, "unknown option --bogus\n"},  // read before the version flag
        {{"--help"}, 0, ""},
        {{"-h"}, 0, ""},
        {{"-H", "00.txt"}, 0, ""},  // asked for help: nothing converted
        {{"--help", "--help"}, 1, "--help given twice\n"},
        {{"-p", "-p", "00.txt"}, 1, "--print given twice\n"},  // a flag taken once; the second is left
        {{"--output"}, 1, "--output needs a value\n"},
        {{"--underline=center", "00.txt"}, 1, "--underline takes top, middle or bottom\n"},
        {{"-q", "00.txt"}, 1, "unknown option -q\n"},
        // Arguments that would be ignored: the commonest slip would replace
        // the default output (in reverse, the author's script).
        {{"-x", "main.html", "-o", "new.txt"}, 1, "-o takes its value attached (-onew.txt) or as --output=new.txt\n"},
        {{"-o", "out.html", "00.txt"}, 1, "-o takes its value attached (-oout.html) or as --output=out.html\n"},
        {{"00.txt", "-c", "Title"}, 1, "-c takes its value attached (-cTitle) or as --caption=Title\n"},
        {{"00.txt", "other.txt"}, 1, "only one input can be given: other.txt is left over\n"},
        {{"--", "-p"}, 1, "only one input can be given: -p is left over\n"},
        {{"-v", "a", "b"}, 1, "only one input can be given: b is left over\n"},
    };
    for (const auto& c : cases) {
        auto result = run(c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.output, usage);
        EXPECT_EQ(result.errors, c.reason);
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
        "                                seek from 0.txt/00.txt to 99.txt if directory\n"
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
        "  --keep-going, -k              report every line that cannot be converted,\n"
        "                                keep it as 'tb_nop' and write the document\n"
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
    auto result = run({"-p", "--"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.handed.options.print);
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

TEST_F(CommandLineTest, ForwardDirectoryJoinsNumberedScripts) {
    write("game/10.txt", "ten\n");
    write("game/00.txt", "zero-without-line-end");
    write("game/02.txt", "two\n");
    write("game/1.txt", "one\n");
    write("game/100.txt", "beyond 99\n");
    fs::create_directories(dir / "game/05.txt");  // a folder, not a regular file
    auto result = run({"game"});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.handed.bytes, "zero-without-line-end\r\none\ntwo\nten\n");
    EXPECT_EQ(result.handed.options.scriptEncoding, sceneport::ScriptEncoding::shiftJis);
}

// The conversion is handed the script's character set and the names of its
// lines: a folder's files by their names there, a single file as given.
TEST_F(CommandLineTest, ScriptEncodingAndLineNamesHandedOver) {
    const std::string bom = "\xEF\xBB\xBF";
    write("game/0.txt", "a\r\nb\r\n");
    write("game/1.txt", bom + "c\nd\n");
    write("sub/one.txt", "a\nb\n");
    write("english/0.utf", "`Hello\n");
    struct Case {
        std::vector<std::string> args;
        std::string bytes;
        sceneport::ScriptEncoding encoding;
        std::string lineThree;
    } cases[] = {
        {{"game"}, "a\r\nb\r\nc\nd\n", sceneport::ScriptEncoding::utf8, "1.txt:1"},
        {{"sub/one.txt"}, "a\nb\n", sceneport::ScriptEncoding::shiftJis, "sub/one.txt:3"},
        {{"english"}, "`Hello\n", sceneport::ScriptEncoding::utf8, "0.utf:3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::string lineThree;
        auto forward = [&](const Options& options, std::string_view bytes, common::ByteSink&, std::ostream*) {
            EXPECT_EQ(bytes, c.bytes);
            EXPECT_EQ(options.scriptEncoding, c.encoding);
            lineThree = options.nameLine ? options.nameLine(3) : "unnamed";
            return sceneport::ForwardOutcome{};
        };
        auto reverse = [](const Options&, std::string_view, common::ByteSink&, std::ostream*) {
            return tb2ns::ReverseOutcome{};
        };
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), (dir / "sceneport").string());
        args.push_back("-p");
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(sceneport::runCommandLine(args, out, err, {forward, reverse}, dir.string()), 0) << err.str();
        EXPECT_EQ(lineThree, c.lineThree);
    }
}

// A file that does not end with a line end is followed by one in its own
// convention, so that its last line and the next file's first line (a label,
// say) stay two lines; the last file and empty files get none.
TEST_F(CommandLineTest, FolderFilesWithoutFinalLineEndAreNotGlued) {
    struct Case {
        std::vector<std::string> files;  // 00.txt, 01.txt, ...
        std::string joined;
    } cases[] = {
        {{"a\r\nb", "*label\r\n"}, "a\r\nb\r\n*label\r\n"},
        {{"a\nb", "*label\n"}, "a\nb\n*label\n"},
        {{"a\rb", "*label"}, "a\rb\r*label"},
        {{"one line", "", "*label"}, "one line\r\n*label"},
        {{"a\r\n", "b"}, "a\r\nb"},
        {{"", "b"}, "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.files));
        fs::remove_all(dir / "game");
        for (std::size_t i = 0; i < c.files.size(); ++i) write("game/0" + std::to_string(i) + ".txt", c.files[i]);
        auto result = run({"game"});
        ASSERT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.handed.bytes, c.joined);
    }
}

// A folder holding none of the scripts is reported like a missing input,
// by the first name looked for; nothing is converted.
TEST_F(CommandLineTest, FolderWithoutScriptsIsNotFound) {
    fs::create_directories(dir / "empty");
    write("others/100.txt", "not a numbered name\n");
    write("others/0.text", "not a script name\n");
    fs::create_directories(dir / "others/00.txt");
    for (const std::string folder : {"empty", "others"}) {
        auto result = run({folder});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.output, (dir / folder / "00.txt").string() + " Not Found.\n");
        EXPECT_FALSE(result.handed.called);
    }
}

// A NUL byte ends the script: standard error says in which file and line,
// and how much is left out.
TEST_F(CommandLineTest, NulByteThatCutsTheScriptIsReported) {
    write("one.txt", std::string("a\r\nb\nc\0tail", 11));
    write("game/00.txt", "first\r\n");
    write("game/01.txt", std::string("x\r\ny\0z\r\n", 9));
    write("game/02.txt", "later\r\n");
    write("game/03.txt", "last");
    struct Case {
        std::string input;
        std::string warning;
    } cases[] = {
        {"one.txt", "one.txt:3: warning: a NUL byte ends the script here; the 4 bytes after it are left out\n"},
        {"game", "01.txt:2: warning: a NUL byte ends the script here; the 15 bytes after it (2 later files) are "
                 "left out\n"},
    };
    for (const auto& c : cases) {
        auto result = run({c.input});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.errors, c.warning);
        EXPECT_TRUE(result.handed.called);
    }
    write("clean.txt", "no nul\r\n");
    EXPECT_EQ(run({"clean.txt"}).errors, "");
}

// The default output of the reverse direction is, in the usual layout, the
// author's own script: it is never replaced. A named output still is, and a
// printed result replaces nothing.
TEST_F(CommandLineTest, ReverseDefaultOutputDoesNotReplaceAFile) {
    write("main.html", "<html/>");
    write("00.txt", "the author's script");
    auto refused = run({"-x", "main.html"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output, "");
    const std::string path = (dir / "00.txt").string();
    EXPECT_EQ(refused.errors, path + " already exists and is not replaced by default; name it with --output=" + path +
                                  " to replace it\n");
    EXPECT_FALSE(refused.handed.called);

    EXPECT_TRUE(run({"-x", "main.html", "--output=" + path}).handed.called);
    EXPECT_TRUE(run({"-x", "main.html", "-p"}).handed.called);
    fs::remove(dir / "00.txt");
    fs::create_symlink("nowhere.txt", dir / "00.txt");  // even a link to nothing
    EXPECT_EQ(run({"-x", "main.html"}).exitCode, 1);
}

// An output that is the input, however spelled, is refused: the input could
// never be got back.
TEST_F(CommandLineTest, OutputThatIsTheInputIsRefused) {
    write("00.txt", "script");
    write("game/00.txt", "zero");
    write("game/02.txt", "two");
    write("main.html", "<html/>");
    fs::create_symlink("00.txt", dir / "link.txt");
    fs::create_hard_link(dir / "00.txt", dir / "hard.txt");
    struct Case {
        std::vector<std::string> args;
        std::string output;
        std::string input;
    } cases[] = {
        {{"00.txt"}, (dir / "00.txt").string(), (dir / "00.txt").string()},
        {{"00.txt"}, (dir / "game/../00.txt").string(), (dir / "00.txt").string()},
        {{"00.txt"}, (dir / "link.txt").string(), (dir / "00.txt").string()},
        {{"00.txt"}, (dir / "hard.txt").string(), (dir / "00.txt").string()},
        {{"game"}, (dir / "game/02.txt").string(), (dir / "game/02.txt").string()},
        {{"-x", "main.html"}, (dir / "main.html").string(), (dir / "main.html").string()},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--output=" + c.output);
        SCOPED_TRACE(::testing::PrintToString(args));
        auto result = run(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "the output " + c.output + " is the input " + c.input + "; it is not replaced\n");
        EXPECT_FALSE(result.handed.called);
        args.push_back("-p");
        EXPECT_TRUE(run(args).handed.called);
    }
}

// An input that is not a regular file is refused before it is read, whether
// named directly, through a link or as a folder's script.
TEST_F(CommandLineTest, InputThatIsNoRegularFileIsRefused) {
    fs::create_symlink("/dev/urandom", dir / "random.txt");
    fs::create_directories(dir / "game");
    fs::create_symlink("/dev/zero", dir / "game/00.txt");
    struct Case {
        std::vector<std::string> args;
        std::string path;
    } cases[] = {
        {{"/dev/zero"}, "/dev/zero"},
        {{"random.txt"}, (dir / "random.txt").string()},
        {{"game"}, (dir / "game/00.txt").string()},
        {{"-x", "/dev/zero"}, "/dev/zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        auto result = run(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, "error: cannot read " + c.path + ": not a regular file\n");
        EXPECT_FALSE(result.handed.called);
    }
}

// A stream that takes no bytes, like a full disk or a closed standard output.
class RefusingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
};

// A printed result that could not be written is a failure, never exit 0.
TEST_F(CommandLineTest, FailedStandardOutputIsReported) {
    write("00.txt", "x");
    for (int conversionExit : {0, 10}) {
        RefusingBuffer buffer;
        std::ostream out(&buffer);
        std::ostringstream err;
        auto printing = [conversionExit](const Options&, std::string_view, common::ByteSink& sink, std::ostream*) {
            sink.write("the printed result");
            sceneport::ForwardOutcome outcome;
            if (conversionExit != 0) {
                outcome.status = sceneport::ForwardOutcome::Status::lineNotConverted;
                outcome.lineNumber = 1;
                outcome.message = "refused";
            }
            return outcome;
        };
        auto reverse = [](const Options&, std::string_view, common::ByteSink&, std::ostream*) {
            return tb2ns::ReverseOutcome{};
        };
        const int code = sceneport::runCommandLine({"sceneport", "-p", "00.txt"}, out, err, {printing, reverse},
                                                   dir.string());
        EXPECT_EQ(code, conversionExit == 0 ? 1 : conversionExit);
        const std::string failedLine = conversionExit == 0 ? "" : "00.txt:1: error: refused\n";
        EXPECT_EQ(err.str().rfind(failedLine + "cannot write the standard output", 0), 0u) << err.str();
    }
}

TEST_F(CommandLineTest, ReverseModeInputsAndDefaults) {
    write("book/main.html", "<html/>");
    write("doc.html", "<html></html>");
    fs::create_directories(dir / "nodoc");

    auto fromDirectory = run({"-x", "book", "--underline=center", "--caption=ignored"});
    ASSERT_EQ(fromDirectory.exitCode, 0) << fromDirectory.output;
    // The entry writes what the conversion gave its sink into the output.
    EXPECT_EQ(fromDirectory.output, "");
    EXPECT_EQ(common::readWholeFile(dir / "00.txt"), "converted <html/>");
    EXPECT_TRUE(fromDirectory.handed.reverse);
    EXPECT_EQ(fromDirectory.handed.bytes, "<html/>");
    EXPECT_EQ(fromDirectory.handed.options.output, (dir / "00.txt").string());

    auto fromFile = run({"--TB2NS", "doc.html", "-o", "-p"});
    EXPECT_EQ(fromFile.handed.bytes, "<html></html>");
    EXPECT_TRUE(fromFile.handed.options.print);
    EXPECT_EQ(fromFile.output, "converted <html></html>\n");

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
    auto failing = [](const Options&, std::string_view, common::ByteSink&, std::ostream*) -> sceneport::ForwardOutcome {
        throw std::runtime_error("disk on fire");
    };
    auto reverse = [](const Options&, std::string_view, common::ByteSink&, std::ostream*) {
        return tb2ns::ReverseOutcome{};
    };
    std::ostringstream err;
    int code = sceneport::runCommandLine({"sceneport", "00.txt"}, out, err, {failing, reverse}, dir.string());
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.str().find("disk on fire"), std::string::npos);
    EXPECT_EQ(out.str().back(), '\n');
}

}  // namespace

namespace {

using sceneport::ForwardOutcome;
using tb2ns::ReverseOutcome;

ForwardOutcome forwardFailure(ForwardOutcome::Status status, std::size_t line, std::string message,
                              std::vector<std::string> tokens = {},
                              std::optional<sceneport::RejectedToken> rejected = std::nullopt) {
    ForwardOutcome outcome;
    outcome.status = status;
    outcome.lineNumber = line;
    outcome.message = std::move(message);
    for (const std::string& token : tokens) outcome.tokens.push_back(token);
    outcome.rejected = std::move(rejected);
    return outcome;
}

// The entry owns both ends: an outcome that is not a conversion gives its
// report and exit code, and what the conversion had already written into its
// sink is neither printed nor put in place of the output.
TEST_F(CommandLineTest, OutcomesGiveTheirReportAndExitCode) {
    using Status = ForwardOutcome::Status;
    write("00.txt", "script");
    write("main.html", "document");
    struct Case {
        bool reverse;
        ForwardOutcome forward;
        ReverseOutcome backward;
        std::string report;  // UTF-8, printed in the code page
        int exitCode;
        std::string named;  // standard error: the failing line by its file and line there
    } cases[] = {
        {false, forwardFailure(Status::lineNotConverted, 5, "パラメータが不正です", {"wait", " ", "x"}), {},
         "line 5: パラメータが不正です\nwait\n \nx\n", 10, "00.txt:5: error: パラメータが不正です\n"},
        {false,
         forwardFailure(Status::lineNotConverted, 4, "意図しないコードがあります", {"mov", " ", "%0", ",", "$1"},
                        sceneport::RejectedToken{nscr::TokenType::strVar, "$1"}),
         {}, "8:(2):$1line 4: 意図しないコードがあります\nmov\n \n%0\n,\n$1\n", 10,
         "00.txt:4: error: 意図しないコードがあります\n"},
        // The dump counts the bytes of the code page: two per full-width character.
        {false,
         forwardFailure(Status::lineNotConverted, 3, "意図しないコードがあります", {"if", " ", "です"},
                        sceneport::RejectedToken{nscr::TokenType::textRun, "です"}),
         {}, "0:(4):ですline 3: 意図しないコードがあります\nif\n \nです\n", 10,
         "00.txt:3: error: 意図しないコードがあります\n"},
        // Tokenizer errors name the line by its index from 0 on standard output;
        // standard error counts from 1, on from the last file's start.
        {false, forwardFailure(Status::lineNotTokenized, 74, "bad ruby format"), {}, "error: 73: bad ruby format\n", 1,
         "00.txt:74: error: bad ruby format\n"},
        {true, {}, ReverseOutcome{ReverseOutcome::Status::notConverted, "名前が不正です"}, "conversion error: 名前が不正です\n", 10, ""},
        {true, {}, ReverseOutcome{ReverseOutcome::Status::notReadable, "no document"}, "error: no document\n", 1, ""},
    };
    for (const auto& c : cases) {
        for (const std::string mode : {"written", "printed", "standard output"}) {
            SCOPED_TRACE(c.report + " " + mode);
            auto forward = [&c](const Options&, std::string_view, common::ByteSink& sink, std::ostream*) {
                sink.write("partial");
                return c.forward;
            };
            auto reverse = [&c](const Options&, std::string_view, common::ByteSink& sink, std::ostream*) {
                sink.write("partial");
                return c.backward;
            };
            std::vector<std::string> args = {"sceneport", c.reverse ? "main.html" : "00.txt",
                                              c.reverse ? "--output=out.txt" : "--output=out.html"};
            if (c.reverse) args.push_back("-x");
            if (mode == "printed") args.push_back("-p");
            if (mode == "standard output") args[2] = "--output=-";
            std::ostringstream out;
            std::ostringstream err;
            const int code = sceneport::runCommandLine(args, out, err, {forward, reverse}, dir.string());
            EXPECT_EQ(code, c.exitCode);
            EXPECT_EQ(out.str(), nscr::toShiftJis(c.report));
            EXPECT_EQ(err.str(), nscr::toShiftJis(c.named));
            EXPECT_FALSE(fs::exists(dir / "out.html"));
            EXPECT_FALSE(fs::exists(dir / "out.txt"));
        }
    }
}

// The result reaches standard output as the file would hold it (no line end
// added, no change of character set, whatever the console's), or printed in
// the console's character set with a line end.
TEST_F(CommandLineTest, ResultOnStandardOutput) {
    write("00.txt", "script");
    write("main.html", "document");
    const std::string document = "<p>\xE3\x81\x82</p>";  // "あ" in UTF-8
    const std::string script = "\x82\xA0\r\n";            // "あ" in Shift_JIS, CR LF
    struct Case {
        std::vector<std::string> args;
        sceneport::ConsoleEncoding console;
        std::string expected;
    } cases[] = {
        {{"00.txt", "--output=-"}, sceneport::ConsoleEncoding::shiftJis, document},
        {{"00.txt", "--output=-"}, sceneport::ConsoleEncoding::utf8, document},
        {{"00.txt", "-o-"}, sceneport::ConsoleEncoding::utf8, document},
        {{"00.txt", "-p"}, sceneport::ConsoleEncoding::shiftJis, "<p>\x82\xA0</p>\n"},
        {{"00.txt", "-p"}, sceneport::ConsoleEncoding::utf8, document + "\n"},
        {{"00.txt", "-p", "--output=-"}, sceneport::ConsoleEncoding::utf8, document + "\n"},  // printing wins
        {{"-x", "main.html", "--output=-"}, sceneport::ConsoleEncoding::shiftJis, script},
        {{"-x", "main.html", "--output=-"}, sceneport::ConsoleEncoding::utf8, script},
        {{"-x", "main.html", "-p"}, sceneport::ConsoleEncoding::shiftJis, script + "\n"},
        {{"-x", "main.html", "-p"}, sceneport::ConsoleEncoding::utf8, "\xE3\x81\x82\r\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + (c.console == sceneport::ConsoleEncoding::utf8 ? " UTF-8" : ""));
        const Shown shown = showResult(c.args, c.console, document, script);
        EXPECT_EQ(shown.out, c.expected);
        EXPECT_EQ(shown.err, "");
        EXPECT_FALSE(fs::exists(dir / "-"));
        EXPECT_FALSE(fs::exists("-"));
    }
}

// A result too large to be held in memory until it is shown (it waits in a
// temporary file) reaches standard output whole, in each mode and console
// character set; read back in pieces, no character is cut in two.
TEST_F(CommandLineTest, LargeResultOnStandardOutputIsShownWhole) {
    write("00.txt", "script");
    write("main.html", "document");
    // Several megabytes of three-byte characters (and of two-byte ones) with
    // a line end now and then, in lines of a length that no piece divides.
    std::string document;
    std::string script;
    while (document.size() < (std::size_t{9} << 20)) {
        document += "<p>\xE3\x81\x82\xE6\x9C\xAC\xE6\x96\x87 a</p>\n";  // "あ本文 a"
        document += std::string(7001, 'x') + "\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\n";
    }
    while (script.size() < (std::size_t{9} << 20)) script += "\x82\xA0\x96\x7B\x95\xB6`a\r\n\x82\xA0\x82\xA0\x82\xA0\x82\xA0";
    struct Case {
        std::vector<std::string> args;
        sceneport::ConsoleEncoding console;
        std::string expected;
    } cases[] = {
        {{"00.txt", "--output=-"}, sceneport::ConsoleEncoding::shiftJis, document},
        {{"00.txt", "-p"}, sceneport::ConsoleEncoding::shiftJis, nscr::toShiftJis(document) + "\n"},
        {{"00.txt", "-p"}, sceneport::ConsoleEncoding::utf8, document + "\n"},
        {{"-x", "main.html", "--output=-"}, sceneport::ConsoleEncoding::utf8, script},
        {{"-x", "main.html", "-p"}, sceneport::ConsoleEncoding::utf8, nscr::fromShiftJis(script) + "\n"},
        {{"-x", "main.html", "-p"}, sceneport::ConsoleEncoding::shiftJis, script + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + (c.console == sceneport::ConsoleEncoding::utf8 ? " UTF-8" : ""));
        const Shown shown = showResult(c.args, c.console, document, script);
        EXPECT_EQ(shown.out.size(), c.expected.size());
        EXPECT_TRUE(shown.out == c.expected);
        EXPECT_EQ(shown.err, "");
    }
}

// Where a long text may be cut for showing it a piece at a time: after its
// last whole character.
TEST_F(CommandLineTest, WholeCharactersOfAPiece) {
    const std::pair<std::string, std::size_t> utf8[] = {
        {"", 0},         {"ab", 2},
        {"a\xE3\x81\x82", 4}, {"a\xE3\x81", 1},
        {"a\xE3", 1},     {"\xF0\x9F\x98", 0},
        {"\xF0\x9F\x98\x80", 4}, {"\xC3\xA9\xC3", 2},
    };
    for (const auto& [text, whole] : utf8) EXPECT_EQ(sceneport::wholeUtf8Characters(text), whole) << text;
    const std::pair<std::string, std::size_t> shiftJis[] = {
        {"", 0},
        {"ab", 2},
        {"\x82\xA0", 2},
        {"a\x82", 1},
        {"\x96\x7B\x95", 2},  // "本" and the first byte of "文"
        {"\x95\x5C\x82", 2},  // a second byte that is a backslash
        {"\x82\x82\x82", 2},  // a second byte that could be a first one
        {"\xB1\x82", 1},       // a half-width kana stands alone
    };
    for (const auto& [text, whole] : shiftJis) EXPECT_EQ(sceneport::wholeShiftJisCharacters(text), whole);
}

// An error that stops the run is printed in the console's character set.
TEST_F(CommandLineTest, ErrorLineInTheConsoleEncoding) {
    write("00.txt", "script");
    auto failing = [](const Options&, std::string_view, common::ByteSink&, std::ostream*) -> ForwardOutcome {
        throw std::runtime_error("台本が読めません");
    };
    auto reverse = [](const Options&, std::string_view, common::ByteSink&, std::ostream*) { return ReverseOutcome{}; };
    for (const auto console : {sceneport::ConsoleEncoding::shiftJis, sceneport::ConsoleEncoding::utf8}) {
        std::ostringstream out;
        std::ostringstream err;
        const int code =
            sceneport::runCommandLine({"sceneport", "00.txt"}, out, err, {failing, reverse}, dir.string(), console);
        EXPECT_EQ(code, 1);
        const std::string line = "error: 台本が読めません\n";
        EXPECT_EQ(out.str(), console == sceneport::ConsoleEncoding::utf8 ? line : nscr::toShiftJis(line));
    }
}

// Keeping going, a conversion that kept refused lines writes its result as a
// converted one does, prints the report of every kept line and exits 10;
// the option reaches the conversion. With --output=- the report goes to
// standard error, so that standard output is the document alone. What the
// document left out is summed up on standard error in each mode.
TEST_F(CommandLineTest, KeptLinesAreReportedAndTheResultIsWritten) {
    write("00.txt", "script");
    ForwardOutcome kept;
    kept.status = ForwardOutcome::Status::linesKept;
    kept.keptLines.push_back({sceneport::RefusedLine::Reason::notConverted, 5, "パラメータが不正です", {"wait", " ", "x"}, {}});
    kept.keptLines.push_back({sceneport::RefusedLine::Reason::notTokenized, 9, "bad ruby format", {}, {}});
    kept.dropped.words.push_back({"quake", 2, 7});
    const std::string report = nscr::toShiftJis("line 5: パラメータが不正です\nwait\n \nx\nerror: 8: bad ruby format\n");
    // Standard error names each kept line by its file, and then the summary.
    const std::string summary = nscr::toShiftJis("00.txt:5: error: パラメータが不正です\n00.txt:9: error: bad ruby format\n") +
                                "warning: \"quake\" gives no document element: left out 2 times, first at 00.txt:7\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        bool written;
    } cases[] = {
        {{"-k", "00.txt", "--output=out.html"}, report, summary, true},
        {{"--keep-going", "00.txt", "-p"}, report + "<p/>\n", summary, false},
        {{"-k", "00.txt", "--output=-"}, "<p/>", report + summary, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        fs::remove(dir / "out.html");
        bool keepGoing = false;
        auto forward = [&](const Options& options, std::string_view, common::ByteSink& sink, std::ostream*) {
            keepGoing = options.keepGoing;
            sink.write("<p/>");
            return kept;
        };
        auto reverse = [](const Options&, std::string_view, common::ByteSink&, std::ostream*) { return ReverseOutcome{}; };
        std::vector<std::string> args = {"sceneport"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(sceneport::runCommandLine(args, out, err, {forward, reverse}, dir.string()), 10);
        EXPECT_TRUE(keepGoing);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(fs::exists(dir / "out.html"), c.written);
        if (c.written) {
            EXPECT_EQ(common::readWholeFile(dir / "out.html"), "<p/>");
        }
    }
}

TEST_F(CommandLineTest, ConsoleEncodingOfTheLocale) {
    using sceneport::ConsoleEncoding;
    const std::pair<std::string, ConsoleEncoding> cases[] = {
        {"UTF-8", ConsoleEncoding::utf8},
        {"utf8", ConsoleEncoding::utf8},
        {"ANSI_X3.4-1968", ConsoleEncoding::shiftJis},  // the C locale
        {"SHIFT_JIS", ConsoleEncoding::shiftJis},
        {"ISO-8859-1", ConsoleEncoding::shiftJis},
        {"", ConsoleEncoding::shiftJis},
    };
    for (const auto& [codeset, expected] : cases) EXPECT_EQ(sceneport::consoleEncodingOf(codeset), expected) << codeset;
}

}  // namespace
