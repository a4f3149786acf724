// library: sceneport_talebook
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "talebook/document_text.h"

namespace talebook {
namespace {

// Bytes written at a pointer into room made for them, across the growth of
// the storage from none: every write keeps the text before it, and bytes
// written into room but not ended at are not the text's.
TEST(DocumentText, WritesIntoRoomKeepTheTextAcrossGrowth) {
    const struct {
        std::size_t reserved;
        std::size_t piece;
    } cases[] = {{0, 1}, {0, 7}, {0, 100}, {16, 3}, {16, 17}, {1000, 33}};
    for (const auto& c : cases) {
        DocumentText text;
        text.reserve(c.reserved);
        std::string expected;
        for (int round = 0; round < 20; ++round) {
            const std::string piece(c.piece, static_cast<char>('a' + round));
            char* at = text.room(piece.size() + 5);
            std::memcpy(at, piece.data(), piece.size());
            std::memcpy(at + piece.size(), "spare", 5);  // room beyond the end
            text.endAt(at + piece.size());
            expected += piece;
            text += '|';
            text.append("");
            expected += '|';
            ASSERT_EQ(text.view(), expected) << c.reserved << " " << c.piece << " round " << round;
        }
    }
}

// A text emptied keeps its storage and is written again from its start; a
// part removed from its middle closes up.
TEST(DocumentText, ClearedAndErasedTextsAreWrittenAgain) {
    DocumentText text;
    text += "\r\n\t  <br />";
    text.erase(3, 2);
    EXPECT_EQ(text.view(), "\r\n\t<br />");
    EXPECT_EQ(text[3], '<');
    text.clear();
    EXPECT_TRUE(text.empty());
    text += "<tb_close />";
    EXPECT_EQ(text.view(), "<tb_close />");
    EXPECT_EQ(text.size(), 12u);
}

}  // namespace
}  // namespace talebook
