// library: sceneport_common
#include "common/join.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks that join puts nothing between its pieces: empty pieces vanish, no pieces give an empty
// string, and an embedded NUL byte is kept.
TEST(Join, PutsThePiecesOneAfterAnother) {
    EXPECT_EQ(common::join({}), "");
    EXPECT_EQ(common::join({"only"}), "only");
    EXPECT_EQ(common::join({"--", "output", " needs a value"}), "--output needs a value");
    EXPECT_EQ(common::join({"", "a", "", "b", ""}), "ab");
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(common::join({withNul, "c"}), std::string("a\0bc", 4));
}

}  // namespace
