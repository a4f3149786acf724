// library: sceneport_common
#include "common/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FileIoTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        directory_ = fs::temp_directory_path() /
                     (std::string("sceneport_test_file_io_") + info->test_suite_name() + "_" + info->name());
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

}  // namespace
