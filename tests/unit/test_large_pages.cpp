// library: sceneport_common
#include "common/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Regions just below, at and past the size that gets large pages, and one of
// several large pages: each is writable to its last byte, and a large one
// starts on a large page.
TEST(LargePages, RegionsAreWholeAndLargeOnesStartOnALargePage) {
    const std::size_t sizes[] = {0, 1, common::largeRegion - 1, common::largeRegion, common::largePage,
                                 common::largePage + 1, 3 * common::largePage + 12345};
    for (const std::size_t size : sizes) {
        char* region = static_cast<char*>(common::allocateLarge(size));
        ASSERT_NE(region, nullptr) << size;
        std::memset(region, 'x', size);
        if (size > 0) {
            EXPECT_EQ(region[size - 1], 'x') << size;
        }
        if (size >= common::largeRegion) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(region) % common::largePage, 0u) << size;
        }
        common::deallocateLarge(region, size);
    }
}

// A text that grows past the size of large pages, moving from the heap to a
// mapping and from one mapping to a larger one, keeps every byte.
TEST(LargePages, GrowingTextKeepsItsBytes) {
    common::LargeString text;
    std::string expected;
    for (int i = 0; expected.size() < 3 * common::largePage; ++i) {
        const std::string line = "line " + std::to_string(i) + "\r\n";
        text += line;
        expected += line;
    }
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(std::string_view(text) == expected);
    common::LargeString copy = text;
    text.clear();
    text.shrink_to_fit();
    EXPECT_TRUE(std::string_view(copy) == expected);
}

}  // namespace
