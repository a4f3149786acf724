// library: sceneport_common
#include "common/ordered_map.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries entriesOf(const common::OrderedMap& map) { return Entries(map.begin(), map.end()); }

// A map of n entries "k0" -> "v0" ... (past the size from which it keeps an index).
common::OrderedMap mapOf(int n) {
    common::OrderedMap map;
    for (int i = 0; i < n; ++i) map.set("k" + std::to_string(i), "v" + std::to_string(i));
    return map;
}

// Copies, assignments and a cleared map behave as maps of their own: same
// order, lookups through their own index, and later changes stay theirs.
TEST(OrderedMap, CopiesAndClearedMapsStayIndependent) {
    for (int n : {0, 1, 4, 5, 16, 17, 40}) {
        SCOPED_TRACE(n);
        const common::OrderedMap original = mapOf(n);
        common::OrderedMap copy(original);
        common::OrderedMap assigned = mapOf(3);
        assigned = original;
        for (common::OrderedMap* map : {&copy, &assigned}) {
            EXPECT_EQ(entriesOf(*map), entriesOf(original));
            for (int i = 0; i < n; ++i) {
                const std::string* value = map->find("k" + std::to_string(i));
                ASSERT_NE(value, nullptr);
                EXPECT_EQ(*value, "v" + std::to_string(i));
            }
            EXPECT_EQ(map->find("k" + std::to_string(n)), nullptr);
            map->set("k0", "changed");
            map->set("new", "n");
            EXPECT_EQ(*map->find("new"), "n");
            EXPECT_EQ(map->size(), static_cast<std::size_t>(n) + 1 + (n == 0 ? 1 : 0));
        }
        EXPECT_EQ(entriesOf(original), entriesOf(mapOf(n)));

        copy.clear();
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(copy.find("k0"), nullptr);
        for (int i = 0; i < 20; ++i) copy.set("x" + std::to_string(i), std::to_string(i));
        EXPECT_EQ(*copy.find("x19"), "19");
        EXPECT_EQ(copy.begin()->first, "x0");
    }
}

TEST(OrderedMap, InitializerListKeepsTheLastValueOfARepeatedKey) {
    const common::OrderedMap map{{"b", "1"}, {"a", "2"}, {"b", "3"}};
    EXPECT_EQ(entriesOf(map), (Entries{{"b", "3"}, {"a", "2"}}));
}

// Filling values in place: a new key goes at the end with an empty value, an
// existing one gives its stored value; after a clear, the keys set again are
// all the map holds, whatever it held before.
TEST(OrderedMap, ValuesFilledInPlace) {
    common::OrderedMap map;
    map["b"] = "a value longer than the short string size";
    map["a"] += "1";
    map["b"] += "!";
    EXPECT_EQ(entriesOf(map), (Entries{{"b", "a value longer than the short string size!"}, {"a", "1"}}));

    map.clear();
    EXPECT_EQ(map["b"], "");
    map["b"] = "2";
    EXPECT_EQ(entriesOf(map), (Entries{{"b", "2"}}));
    EXPECT_EQ(map.find("a"), nullptr);
    map.set("c", "3");
    EXPECT_EQ(map["a"], "");
    EXPECT_EQ(entriesOf(map), (Entries{{"b", "2"}, {"c", "3"}, {"a", ""}}));
}

// A tag's map is handed to a command and then read into again: the map it
// was moved from must be empty and usable, whether small or indexed.
TEST(OrderedMap, AMapMovedFromIsEmptyAndUsable) {
    for (int entries : {2, 40}) {
        common::OrderedMap from;
        for (int i = 0; i < entries; ++i) from.set("key" + std::to_string(i), "value");
        common::OrderedMap constructed(std::move(from));
        EXPECT_EQ(constructed.size(), static_cast<std::size_t>(entries));
        EXPECT_TRUE(from.empty());
        EXPECT_EQ(from.begin(), from.end());
        EXPECT_EQ(from.find("key1"), nullptr);
        from.set("key1", "again");
        EXPECT_EQ(entriesOf(from), (Entries{{"key1", "again"}}));

        common::OrderedMap assigned;
        assigned = std::move(constructed);
        EXPECT_EQ(assigned.size(), static_cast<std::size_t>(entries));
        EXPECT_TRUE(constructed.empty());
        EXPECT_EQ(constructed.find("key0"), nullptr);
        constructed["key0"] = "again";
        EXPECT_EQ(entriesOf(constructed), (Entries{{"key0", "again"}}));
    }
}

}  // namespace
