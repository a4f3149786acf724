// library: sceneport_common
#include "common/file_io.h"
#include "common/large_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FileIoTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's names hold a "/": one folder, not two.
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        directory_ = fs::temp_directory_path() / ("sceneport_test_file_io_" + name);
        fs::remove_all(directory_);
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    // Names in the folder, so that a temporary file left behind is seen.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory_)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path directory_;
};

// The message of the error that `action` throws.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no error)";
}

TEST_F(FileIoTest, FileContentsHoldsTheWholeFile) {
    std::string large;
    for (int i = 0; i < 100000; ++i) large += "line " + std::to_string(i) + "\r\n";
    // `large` takes one large page partly, `huge` several, the last partly.
    std::string huge;
    for (int i = 0; huge.size() < (std::size_t{5} << 20); ++i) huge += "line " + std::to_string(i) + "\r\n";
    // Around the size from which a buffer is given a whole large page.
    const std::string belowWhole(common::largePage / 4 - 1, 'b');
    const std::string whole(common::largePage / 4, 'w');
    const std::string withinWhole(common::largeRegion - 1, 'x');
    const std::vector<std::string> cases = {"", "a", std::string("a\0b", 3), belowWhole, whole, withinWhole, large, huge};
    for (const std::string& bytes : cases) {
        const fs::path path = directory_ / "input.txt";
        common::writeFileAtomically(path, bytes);
        const common::FileContents contents(path);
        EXPECT_EQ(contents.bytes().size(), bytes.size());
        EXPECT_TRUE(contents.bytes() == bytes);
        EXPECT_TRUE(common::readWholeFile(path) == bytes);
    }
}

TEST_F(FileIoTest, AppendWholeFileAddsToTheEnd) {
    common::writeFileAtomically(directory_ / "a.txt", "second");
    std::string bytes = "first ";
    common::appendWholeFile(directory_ / "a.txt", bytes);
    EXPECT_EQ(bytes, "first second");
    // A failed read leaves the text as it was.
    EXPECT_THROW(common::appendWholeFile(directory_ / "missing.txt", bytes), std::runtime_error);
    EXPECT_EQ(bytes, "first second");
}

TEST_F(FileIoTest, ReserveLargeKeepsTheText) {
    std::string text = "kept";
    common::reserveLarge(text, std::size_t{8} << 20);
    EXPECT_EQ(text, "kept");
    EXPECT_GE(text.capacity(), (std::size_t{8} << 20) + 4);
}

// The bytes are the file's as it was read: a file truncated afterwards (by an
// editor saving, say) changes nothing, and above all does not kill the reader
// as a mapped file would (SIGBUS).
TEST_F(FileIoTest, FileContentsSurviveTheFileBeingTruncated) {
    const std::string bytes(std::size_t{3} << 20, 'x');
    const fs::path path = directory_ / "input.txt";
    common::writeFileAtomically(path, bytes);
    const common::FileContents contents(path);
    fs::resize_file(path, 0);
    EXPECT_TRUE(contents.bytes() == bytes);
}

// A file whose size is not what it was when it was opened has changed while it
// was read; /proc files say 0 and then give bytes, as a growing file would.
TEST_F(FileIoTest, FileThatGrowsWhileReadIsRefused) {
    const std::string path = "/proc/self/status";
    if (!fs::is_regular_file(path) || fs::file_size(path) != 0) GTEST_SKIP() << path << " is not an empty-looking file";
    const std::string expected = "cannot read " + path + ": the file grew while it was read";
    EXPECT_EQ(errorOf([&] { common::readWholeFile(path); }), expected);
    EXPECT_EQ(errorOf([&] { common::FileContents contents(path); }), expected);
}

// An input that is no regular file is refused before it is read: /dev/zero
// and /dev/urandom never end, and a pipe may never end either.
TEST_F(FileIoTest, InputThatIsNoRegularFileIsRefused) {
    ASSERT_EQ(::mkfifo((directory_ / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/urandom", directory_ / "random.txt");
    const std::vector<std::string> paths = {"/dev/zero", "/dev/null", (directory_ / "random.txt").string(),
                                            (directory_ / "pipe").string()};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string expected = "cannot read " + path + ": not a regular file";
        EXPECT_EQ(errorOf([&] { common::readWholeFile(path); }), expected);
        EXPECT_EQ(errorOf([&] { common::FileContents contents(path); }), expected);
        std::string bytes = "kept";
        EXPECT_EQ(errorOf([&] { common::appendWholeFile(path, bytes); }), expected);
        EXPECT_EQ(bytes, "kept");
    }
}

// A stream is read to its end, up to the limit; one byte past it refuses the
// input, so that an endless stream is cut off instead of filling the memory.
TEST_F(FileIoTest, StreamIsReadWithinItsLimit) {
    struct Case {
        std::size_t size;   // bytes the stream delivers
        std::size_t limit;
        bool refused;
    } cases[] = {
        {0, 10, false},
        {10, 10, false},
        {11, 10, true},
        {300000, 300000, false},  // several reads
        {300001, 300000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
        std::string content(c.size, 'a');
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
        const fs::path path = directory_ / "stream";
        { std::ofstream(path, std::ios::binary) << content; }
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::string bytes = "before";
        const std::string error = errorOf([&] { common::appendWholeStream(fd, c.limit, "-", bytes); });
        ::close(fd);
        if (c.refused) {
            EXPECT_EQ(error, "cannot read -: more than " + std::to_string(c.limit) +
                                 " bytes, the most an input may hold");
            EXPECT_EQ(bytes, "before");
        } else {
            EXPECT_EQ(error, "(no error)");
            EXPECT_EQ(bytes, "before" + content);
        }
    }
}

TEST_F(FileIoTest, EndlessStreamIsCutOffAtTheLimit) {
    const int fd = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string bytes;
    const std::string error = errorOf([&] { common::appendWholeStream(fd, 1 << 20, "standard input", bytes); });
    ::close(fd);
    EXPECT_EQ(error, "cannot read standard input: more than 1048576 bytes, the most an input may hold");
    EXPECT_TRUE(bytes.empty());
}

TEST_F(FileIoTest, FileContentsOfAMissingFileFails) {
    try {
        const common::FileContents contents(directory_ / "missing.txt");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("cannot read ")) << error.what();
    }
}

// What one writer run does, and what the folder holds afterwards.
struct WriterCase {
    const char* name;
    std::optional<std::string> existing;  // the target's bytes before the run
    std::vector<std::string> pieces;
    bool commit;
    std::optional<std::string> expected;  // the target's bytes after the run
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class WriterTest : public FileIoTest, public testing::WithParamInterface<WriterCase> {};

TEST_P(WriterTest, ReplacesTheTargetOnlyWhenCommitted) {
    const WriterCase& c = GetParam();
    const fs::path target = directory_ / "out.html";
    for (const auto kind : {common::TemporaryFile::unnamedWherePossible, common::TemporaryFile::named}) {
        SCOPED_TRACE(kind == common::TemporaryFile::named ? "named temporary file" : "unnamed temporary file");
        fs::remove(target);
        if (c.existing) common::writeFileAtomically(target, *c.existing);
        {
            common::AtomicFileWriter writer(target, kind);
            for (const std::string& piece : c.pieces) writer.write(piece);
            if (c.commit) writer.commit();
        }
        if (c.expected) {
            EXPECT_EQ(common::readWholeFile(target), *c.expected);
            EXPECT_EQ(entries(), std::vector<std::string>{"out.html"});
        } else {
            EXPECT_TRUE(entries().empty());
        }
    }
}

const WriterCase writerCases[] = {
    {"CommittedPiecesMakeTheFile", std::nullopt, {"<html>", "\r\n", "", "</html>"}, true, "<html>\r\n</html>"},
    {"CommittedPiecesReplaceAnOldFile", "old", {"new"}, true, "new"},
    {"NothingCommittedLeavesNoFile", std::nullopt, {"partial"}, false, std::nullopt},
    {"NothingCommittedKeepsTheOldFile", "old", {"partial"}, false, "old"},
    {"CommittedWithoutPiecesIsEmpty", "old", {}, true, ""},
};

INSTANTIATE_TEST_SUITE_P(FileIo, WriterTest, testing::ValuesIn(writerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A target that cannot be written fails at commit, not before: a run that
// stops for another reason reports only that.
TEST_F(FileIoTest, WriterFailuresWaitForCommit) {
    const std::vector<fs::path> targets = {directory_ / "missing" / "out.html", directory_};
    for (const fs::path& target : targets) {
        common::AtomicFileWriter writer(target);
        writer.write("text");
        try {
            writer.commit();
            ADD_FAILURE() << target;
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with("cannot write " + target.string())) << error.what();
        }
    }
    EXPECT_TRUE(entries().empty());
    { common::AtomicFileWriter uncommitted(directory_ / "missing" / "out.html"); }
    EXPECT_TRUE(entries().empty());
}

// Every entry under the folder, links not followed, as relative paths.
std::set<std::string> listing(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        names.insert(entry.path().lexically_relative(directory).generic_string());
    return names;
}


// Replacing a file keeps what was set up around it: a name as long as the
// system allows, a link and the file it leads to.
struct ReplaceCase {
    const char* name;
    std::function<void(const fs::path& directory)> setUp;
    std::string target;           // the path written, relative to the folder
    std::string readBack;         // the path that must hold the new bytes
    std::set<std::string> after;  // every entry of the folder afterwards
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceTest : public FileIoTest, public testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceTest, WritesTheFileAndNothingElse) {
    const ReplaceCase& c = GetParam();
    c.setUp(directory_);
    common::writeFileAtomically(directory_ / c.target, "new\r\nbytes");
    EXPECT_EQ(common::readWholeFile(directory_ / c.readBack), "new\r\nbytes");
    EXPECT_EQ(listing(directory_), c.after);
}

const std::string longestName = std::string(NAME_MAX - 5, 'n') + ".html";

INSTANTIATE_TEST_SUITE_P(
    FileIo, ReplaceTest,
    testing::Values(
        // No room is left for the temporary file's suffix.
        ReplaceCase{"LongestName", [](const fs::path&) {}, longestName, longestName, {longestName}},
        ReplaceCase{"ThroughLink",
                    [](const fs::path& d) {
                        fs::create_directories(d / "site");
                        std::ofstream(d / "site" / "page.html") << "old";
                        fs::create_symlink("site/page.html", d / "link.html");
                    },
                    "link.html", "site/page.html", {"link.html", "site", "site/page.html"}},
        ReplaceCase{"ThroughLinkToLink",
                    [](const fs::path& d) {
                        std::ofstream(d / "page.html") << "old";
                        fs::create_symlink("page.html", d / "first.html");
                        fs::create_symlink(d / "first.html", d / "second.html");
                    },
                    "second.html", "page.html", {"first.html", "page.html", "second.html"}},
        // A link to a file not yet there makes the file.
        ReplaceCase{"ThroughDanglingLink",
                    [](const fs::path& d) { fs::create_symlink("made.html", d / "link.html"); }, "link.html",
                    "made.html", {"link.html", "made.html"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileIoTest, LinkStaysALink) {
    std::ofstream(directory_ / "page.html") << "old";
    fs::create_symlink("page.html", directory_ / "link.html");
    common::writeFileAtomically(directory_ / "link.html", "new");
    EXPECT_TRUE(fs::is_symlink(directory_ / "link.html"));
    EXPECT_EQ(common::readWholeFile(directory_ / "link.html"), "new");
}

TEST_F(FileIoTest, ReplacedFileKeepsItsPermissions) {
    const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    std::ofstream(directory_ / "private.html") << "old";
    fs::permissions(directory_ / "private.html", ownerOnly);
    common::writeFileAtomically(directory_ / "private.html", "new");
    EXPECT_EQ(fs::status(directory_ / "private.html").permissions() & fs::perms::all, ownerOnly);

    const mode_t mask = ::umask(022);
    common::writeFileAtomically(directory_ / "fresh.html", "new");
    ::umask(mask);
    EXPECT_EQ(fs::status(directory_ / "fresh.html").permissions() & fs::perms::all,
              ownerOnly | fs::perms::group_read | fs::perms::others_read);
}

// A device is written into, never replaced by a file (as root, replacing
// /dev/null would break the system).
TEST_F(FileIoTest, DeviceIsWrittenIntoNotReplaced) {
    const fs::path device = directory_ / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here";
    common::writeFileAtomically(device, "bytes");
    EXPECT_TRUE(fs::is_character_file(device));
    {
        common::AtomicFileWriter uncommitted(device);
        uncommitted.write("more");
    }
    EXPECT_TRUE(fs::is_character_file(device));
    EXPECT_EQ(entries(), std::vector<std::string>{"null"});
}

// A target that cannot be written: one line naming the path and the reason,
// and the folder as it was.
struct FailingWriteCase {
    const char* name;
    std::string target;  // relative to the folder
    std::string named;   // the path the message names
    std::string reason;
};

void PrintTo(const FailingWriteCase& c, std::ostream* os) { *os << c.name; }

class FailingWriteTest : public FileIoTest, public testing::WithParamInterface<FailingWriteCase> {};

TEST_P(FailingWriteTest, NamesThePathAndLeavesNothing) {
    const FailingWriteCase& c = GetParam();
    fs::create_directories(directory_ / "folder");
    std::ofstream(directory_ / "folder" / "keep.txt") << "kept";
    fs::create_symlink("folder", directory_ / "folder-link");
    fs::create_symlink("loop-b", directory_ / "loop-a");
    fs::create_symlink("loop-c", directory_ / "loop-b");
    fs::create_symlink("loop-a", directory_ / "loop-c");
    const auto before = listing(directory_);
    const std::string message = errorOf([&] { common::writeFileAtomically(directory_ / c.target, "bytes"); });
    EXPECT_EQ(message, "cannot write " + (directory_ / c.named).string() + ": " + c.reason);
    EXPECT_EQ(listing(directory_), before);
}

INSTANTIATE_TEST_SUITE_P(
    FileIo, FailingWriteTest,
    testing::Values(
        FailingWriteCase{"Folder", "folder", "folder", "Is a directory"},
        FailingWriteCase{"LinkToFolder", "folder-link", "folder-link", "Is a directory"},
        FailingWriteCase{"MissingFolder", "missing/out.html", "missing/out.html", "No such file or directory"},
        FailingWriteCase{"FileAsFolder", "folder/keep.txt/out.html", "folder/keep.txt/out.html", "Not a directory"},
        FailingWriteCase{"NameTooLong", std::string(NAME_MAX + 1, 'n'), std::string(NAME_MAX + 1, 'n'),
                         "File name too long"},
        // Replacing one of the links would break the loop somewhere the
        // author never named.
        FailingWriteCase{"LoopOfLinks", "loop-a", "loop-a", "Too many levels of symbolic links"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs `work` in a child process and gives how the child ended.
int statusOfChild(const std::function<void()>& work) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

bool fileSystemHasUnnamedFiles(const fs::path& directory) {
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Until commit the file being written has no name where the file system
// allows it: nothing can be left behind.
TEST_F(FileIoTest, UnnamedTemporaryFileIsInvisibleUntilCommit) {
    if (!fileSystemHasUnnamedFiles(directory_)) GTEST_SKIP() << "this file system has no unnamed files";
    common::AtomicFileWriter writer(directory_ / "out.html");
    writer.write("bytes");
    EXPECT_TRUE(entries().empty());
    writer.commit();
    EXPECT_EQ(entries(), std::vector<std::string>{"out.html"});
}

// A run ended by a signal while it writes leaves the old file and nothing
// else, and ends by that signal.
struct InterruptCase {
    const char* name;
    common::TemporaryFile kind;
    int signal;
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class InterruptTest : public FileIoTest, public testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptTest, LeavesNothingBehind) {
    const InterruptCase& c = GetParam();
    if (c.kind == common::TemporaryFile::unnamedWherePossible && !fileSystemHasUnnamedFiles(directory_))
        GTEST_SKIP() << "this file system has no unnamed files";
    const fs::path target = directory_ / "out.html";
    common::writeFileAtomically(target, "old");
    const int status = statusOfChild([&] {
        common::AtomicFileWriter writer(target, c.kind);
        writer.write(std::string(1 << 20, 'x'));
        ::raise(c.signal);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(entries(), std::vector<std::string>{"out.html"});
    EXPECT_EQ(common::readWholeFile(target), "old");
}

INSTANTIATE_TEST_SUITE_P(
    FileIo, InterruptTest,
    testing::Values(InterruptCase{"UnnamedKilled", common::TemporaryFile::unnamedWherePossible, SIGKILL},
                    InterruptCase{"UnnamedTerminated", common::TemporaryFile::unnamedWherePossible, SIGTERM},
                    InterruptCase{"NamedInterrupted", common::TemporaryFile::named, SIGINT},
                    InterruptCase{"NamedTerminated", common::TemporaryFile::named, SIGTERM},
                    InterruptCase{"NamedHungUp", common::TemporaryFile::named, SIGHUP}),
    [](const auto& info) { return std::string(info.param.name); });

// An existing file that the user may not write is refused as opening it for
// writing would be, although the folder would let a rename replace it. As
// root the check runs as an ordinary user, since root may write any file.
TEST_F(FileIoTest, FileThatMayNotBeWrittenIsNotReplaced) {
    const fs::path target = directory_ / "read-only.html";
    common::writeFileAtomically(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(directory_, fs::perms::all);
    constexpr uid_t nobody = 65534;
    const int status = statusOfChild([&] {
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(3);
        const std::string message = errorOf([&] { common::writeFileAtomically(target, "new"); });
        ::_exit(message == "cannot write " + target.string() + ": Permission denied" ? 0 : message == "(no error)" ? 1 : 2);
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: another error";
    EXPECT_EQ(common::readWholeFile(target), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"read-only.html"});
}

// The file that standard output (or error) is redirected to, named as the
// target: written into through the stream, after what the stream already
// holds, never replaced by a new file the stream no longer reaches.
TEST_F(FileIoTest, StandardStreamNamedAsTargetIsWrittenIntoTheStream) {
    const fs::path redirected = directory_ / "redirected.txt";
    struct Case {
        int stream;
        std::string target;
    } cases[] = {
        {STDOUT_FILENO, "/dev/stdout"},
        {STDOUT_FILENO, "/proc/self/fd/1"},
        {STDOUT_FILENO, redirected.string()},
        {STDERR_FILENO, "/dev/stderr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::ofstream(redirected, std::ios::binary) << "printed before\n";
        const auto before = fs::status(redirected);
        struct stat was {};
        ::stat(redirected.c_str(), &was);

        std::fflush(nullptr);
        const int saved = ::dup(c.stream);
        const int fd = ::open(redirected.c_str(), O_WRONLY | O_APPEND);
        ::dup2(fd, c.stream);
        ::close(fd);
        const std::string message = errorOf([&] { common::writeFileAtomically(c.target, "result"); });
        ::dup2(saved, c.stream);
        ::close(saved);

        EXPECT_EQ(message, "(no error)");
        struct stat now {};
        ::stat(redirected.c_str(), &now);
        EXPECT_EQ(now.st_ino, was.st_ino) << "the file was replaced";
        EXPECT_EQ(common::readWholeFile(redirected), "printed before\nresult");
        EXPECT_EQ(entries(), std::vector<std::string>{"redirected.txt"});
    }
}

TEST_F(FileIoTest, ReadErrorsNameThePathAndTheReason) {
    const std::string missing = (directory_ / "missing.txt").string();
    const std::string folder = directory_.string();
    EXPECT_EQ(errorOf([&] { common::readWholeFile(missing); }), "cannot read " + missing + ": No such file or directory");
    EXPECT_EQ(errorOf([&] { common::readWholeFile(folder); }), "cannot read " + folder + ": Is a directory");
    EXPECT_EQ(errorOf([&] { common::FileContents contents(folder); }), "cannot read " + folder + ": Is a directory");
}

}  // namespace
