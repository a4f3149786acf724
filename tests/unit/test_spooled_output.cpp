// library: sceneport_common
#include "common/spooled_output.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Points TMPDIR at a folder for the test's lifetime.
class TemporaryFolderSet {
public:
    explicit TemporaryFolderSet(const std::string& folder) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSet() {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> old_;
};

// Piece i of a written run: bytes that tell its place, so that a piece lost,
// repeated or out of order shows.
std::string piece(std::size_t i, std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t j = 0; j < size; ++j) text[j] = static_cast<char>('a' + (i * 7 + j) % 26);
    if (size > 0) text[0] = static_cast<char>('0' + i % 10);
    return text;
}

struct Case {
    const char* name;
    std::size_t memoryBytes;
    std::vector<std::size_t> pieces;
    // TMPDIR names a folder that exists (or one that does not, where no
    // temporary file can be made and the bytes stay in memory).
    bool folderExists;
};

class SpooledOutputTest : public testing::TestWithParam<Case> {};

TEST_P(SpooledOutputTest, GivesBackEveryByteInOrderAndLeavesNoFileBehind) {
    const Case& c = GetParam();
    const fs::path folder = fs::temp_directory_path() / ("spooled-" + std::to_string(::getpid()) + "-" + c.name);
    fs::remove_all(folder);
    if (c.folderExists) fs::create_directories(folder);
    std::string expected;
    std::ostringstream out;
    {
        const TemporaryFolderSet set(folder.string());
        common::SpooledOutput spooled(c.memoryBytes);
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            const std::string bytes = piece(i, c.pieces[i]);
            spooled.write(bytes);
            expected += bytes;
        }
        // The temporary file has no name while it is written.
        if (c.folderExists) {
            EXPECT_TRUE(fs::is_empty(folder));
        }
        spooled.writeTo(out);
    }
    EXPECT_EQ(out.str().size(), expected.size());
    EXPECT_TRUE(out.str() == expected);
    if (c.folderExists) {
        EXPECT_TRUE(fs::is_empty(folder));
    }
    fs::remove_all(folder);
}

// Read back from the temporary file, every piece ends where the caller's
// rule allows (here: after a line end), wherever the reads fall.
TEST(SpooledOutputPieces, EndWhereTheCallerAllows) {
    std::string lines;
    for (std::size_t i = 0; lines.size() < (std::size_t{3} << 20); ++i) lines += piece(i, 1 + i * 37 % 90001) + "\n";
    lines += "no line end at the end";
    common::SpooledOutput spooled(1024);
    spooled.write(lines);
    std::vector<std::string> pieces;
    spooled.forEachPiece(
        [](std::string_view bytes) {
            const std::size_t end = bytes.rfind('\n');
            return end == std::string_view::npos ? 0 : end + 1;
        },
        [&](std::string_view bytes) { pieces.emplace_back(bytes); });
    ASSERT_GT(pieces.size(), 2u);
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i + 1 < pieces.size()) {
            EXPECT_EQ(pieces[i].back(), '\n') << i;
        }
        joined += pieces[i];
    }
    EXPECT_TRUE(joined == lines);
}

constexpr std::size_t mib = std::size_t{1} << 20;

INSTANTIATE_TEST_SUITE_P(
    Sizes, SpooledOutputTest,
    testing::Values(Case{"nothing", 16, {}, true},
                    Case{"within_memory", 64, {10, 20, 34}, true},
                    Case{"spills_on_the_piece_that_overflows", 16, {10, 7, 5, 30}, true},
                    Case{"every_byte_to_the_file", 0, {1, 0, 3, 100}, true},
                    Case{"read_back_in_several_pieces", 1024, {512, 2 * mib + 333, mib, 17}, true},
                    Case{"no_folder_for_the_file", 16, {10, 7, 5, 30}, false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
