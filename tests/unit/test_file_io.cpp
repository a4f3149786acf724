// library: sceneport_common
#include "common/file_io.h"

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
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

TEST_F(FileIoTest, FileContentsHoldsTheWholeFile) {
    std::string large;
    for (int i = 0; i < 100000; ++i) large += "line " + std::to_string(i) + "\r\n";
    const std::vector<std::string> cases = {"", "a", std::string("a\0b", 3), large};
    for (const std::string& bytes : cases) {
        const fs::path path = directory_ / "input.txt";
        common::writeFileAtomically(path, bytes);
        const common::FileContents contents(path);
        EXPECT_EQ(contents.bytes().size(), bytes.size());
        EXPECT_TRUE(contents.bytes() == bytes);
    }
}

TEST_F(FileIoTest, FileContentsReadsWhatCannotBeMapped) {
    const common::FileContents contents("/dev/null");
    EXPECT_TRUE(contents.bytes().empty());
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
    if (c.existing) common::writeFileAtomically(target, *c.existing);
    {
        common::AtomicFileWriter writer(target);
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

// The message of the error that `action` throws.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no error)";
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
                         "File name too long"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileIoTest, ReadErrorsNameThePathAndTheReason) {
    const std::string missing = (directory_ / "missing.txt").string();
    const std::string folder = directory_.string();
    EXPECT_EQ(errorOf([&] { common::readWholeFile(missing); }), "cannot read " + missing + ": No such file or directory");
    EXPECT_EQ(errorOf([&] { common::readWholeFile(folder); }), "cannot read " + folder + ": Is a directory");
    EXPECT_EQ(errorOf([&] { common::FileContents contents(folder); }), "cannot read " + folder + ": Is a directory");
}

}  // namespace
