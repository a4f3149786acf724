// library: sceneport_talebook
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "talebook/attributes.h"

namespace talebook {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries entriesOf(const Attributes& attributes) {
    Entries entries;
    for (const auto& [name, value] : attributes) entries.emplace_back(name, value);
    return entries;
}

// What an attribute set must hold, kept the plain way: entries in the order
// first set, a name set again keeping its place. Its entries in written order
// are the listed names by rank, then the others as first set.
class Model {
public:
    void set(const std::string& name, const std::string& value) {
        for (auto& entry : entries_) {
            if (entry.first == name) {
                entry.second = value;
                return;
            }
        }
        entries_.emplace_back(name, value);
    }
    std::optional<std::string> find(const std::string& name) const {
        for (const auto& entry : entries_)
            if (entry.first == name) return entry.second;
        return std::nullopt;
    }
    Entries written() const {
        Entries listed;
        Entries others;
        for (const auto& entry : entries_)
            (rankOf(entry.first) < notListed ? listed : others).push_back(entry);
        std::stable_sort(listed.begin(), listed.end(),
                         [](const auto& a, const auto& b) { return rankOf(a.first) < rankOf(b.first); });
        listed.insert(listed.end(), others.begin(), others.end());
        return listed;
    }
    void clear() { entries_.clear(); }

private:
    static std::size_t rankOf(const std::string& name) {
        const auto at = std::find(listedAttributeNames.begin(), listedAttributeNames.end(), name);
        return static_cast<std::size_t>(at - listedAttributeNames.begin());
    }
    Entries entries_;
};

void expectSame(const Attributes& attributes, const Model& model, const std::vector<std::string>& names) {
    EXPECT_EQ(entriesOf(attributes), model.written());
    EXPECT_EQ(attributes.size(), model.written().size());
    EXPECT_EQ(attributes.empty(), model.written().empty());
    for (const auto& name : names) {
        const auto expected = model.find(name);
        const auto found = attributes.find(name);
        ASSERT_EQ(found.has_value(), expected.has_value()) << name;
        if (expected) {
            EXPECT_EQ(*found, *expected) << name;
        }
        EXPECT_EQ(attributes.contains(name), expected.has_value()) << name;
    }
}

// Every listed name is found at its own rank; names that differ from one in
// a byte, a letter case or a length are not listed.
TEST(Attributes, RankOfNames) {
    for (std::size_t rank = 0; rank < notListed; ++rank)
        EXPECT_EQ(listedAttributeRank(listedAttributeNames[rank]), rank) << listedAttributeNames[rank];
    for (const std::string name : {"", "i", "Id", "ID", "ids", "sr", "srcs", "tile", "titles", "hreF", "nam",
                                   "tate-pos", "tate_po", "yoko_pos ", "maxlengtH", "placeholders", "alt",
                                   "class", "xmlns", "tb_curl", "autoplai", "albun"})
        EXPECT_EQ(listedAttributeRank(name), notListed) << name;
    static_assert(listedAttributeRank("src") == 2 && listedAttributeRank("placeholder") == 15,
                  "a literal's rank is known when compiling");
}

// Operations on one set, each followed by the whole state: the order of
// iteration, the size and every lookup.
TEST(Attributes, OperationsKeepEveryValueInItsPlace) {
    struct Step {
        const char* name;  // nullptr: clear
        const char* value;
    };
    struct Case {
        const char* title;
        std::vector<Step> steps;
    };
    const std::string longValue(100, 'v');
    const Case cases[] = {
        {"InRankOrder", {{"title", "t"}, {"src", "a.png"}, {"id", "bg"}, {"placeholder", "p"}}},
        {"AgainstRankOrder", {{"placeholder", "p"}, {"id", "bg"}, {"src", "a.png"}, {"title", "t"}}},
        {"InsertedBetween", {{"id", "1"}, {"src", "s"}, {"yoko_pos", "5"}, {"tate_pos", "2"}, {"time", "0.5"}}},
        {"ReplacedLongerShorterEmpty",
         {{"src", "s"}, {"time", "1"}, {"id", "x"}, {"time", "a longer value than before"}, {"src", ""},
          {"id", "y"}, {"time", "2"}, {"src", "back"}}},
        {"EmptyValues", {{"cond", ""}, {"href", ""}, {"cond", "c"}, {"href", ""}}},
        {"OthersAfterListed", {{"zeta", "1"}, {"id", "x"}, {"alpha", "2"}, {"zeta", "3"}, {"src", "s"}}},
        {"ClearedAndFilledAgain",
         {{"src", "a value that does not fit inline"}, {"alt", "a"}, {nullptr, nullptr}, {"id", "i"}, {"beta", "b"},
          {nullptr, nullptr}, {"title", "t"}}},
        {"EveryListedName",
         {{"placeholder", "16"}, {"album", "15"}, {"id", "14"}, {"name", "13"}, {"href", "12"},
          {"yoko_pos", "11"}, {"autoplay", "10"}, {"tate_pos", "9"}, {"cond", "8"}, {"maxlength", "7"},
          {"calc", "6"}, {"time", "5"}, {"text", "4"}, {"src", "3"}, {"loop", "2"}, {"title", "1"},
          {"cond", "eight"}, {"title", ""}, {"placeholder", "sixteen"}}},
    };
    std::vector<std::string> names(listedAttributeNames.begin(), listedAttributeNames.end());
    for (const char* other : {"zeta", "alpha", "alt", "beta", "missing"}) names.emplace_back(other);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Attributes attributes;
        Model model;
        for (const auto& step : c.steps) {
            if (step.name == nullptr) {
                attributes.clear();
                model.clear();
            } else {
                attributes.set(step.name, step.value);
                model.set(step.name, step.value);
            }
            SCOPED_TRACE(step.name ? step.name : "<clear>");
            expectSame(attributes, model, names);
        }
    }
}

// Long runs of sets in a fixed pseudo-random order, values of every length up
// to past the inline size, now and then a clear, checked against the model
// after each.
TEST(Attributes, RandomSetsAgreeWithTheModel) {
    std::vector<std::string> names(listedAttributeNames.begin(), listedAttributeNames.end());
    for (const char* other : {"alt", "class", "data-x"}) names.emplace_back(other);
    std::mt19937 random(15);
    for (int run = 0; run < 40; ++run) {
        Attributes attributes;
        Model model;
        for (int step = 0; step < 30; ++step) {
            if (random() % 10 == 0) {
                attributes.clear();
                model.clear();
            }
            const std::string& name = names[random() % names.size()];
            const std::string value(random() % 24, static_cast<char>('a' + step % 26));
            attributes.set(name, value);
            model.set(name, value);
            SCOPED_TRACE(name);
            expectSame(attributes, model, names);
        }
        // A copy holds the same and stays apart from the original.
        Attributes copy(attributes);
        expectSame(copy, model, names);
        copy.set("src", "changed");
        copy.set("alt", "changed");
        expectSame(attributes, model, names);
    }
}

// A filler empties what the attributes held (stale places included) and
// sets as set() does, also for a name given twice or not listed, among
// names it keeps the places of itself; the attributes take sets again after.
TEST(Attributes, FillerSetsAsSetDoes) {
    using Sets = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* title;
        Sets before;  // set before the filler
        Sets filled;  // set through the filler
    };
    const std::string longValue(40, 'v');
    const Case cases[] = {
        {"IntoEmpty", {}, {{"src", "a.ogg"}, {"loop", "true"}, {"autoplay", "true"}}},
        {"AfterHeldValues", {{"placeholder", "p"}, {"id", "9"}, {"alt", "a"}}, {{"id", "1"}, {"time", "0.5"}}},
        {"NameGivenTwice", {}, {{"href", "#a"}, {"cond", "x"}, {"href", "#longer than before"}, {"cond", ""}}},
        {"NotListedBetween", {{"zeta", "z"}}, {{"name", "n"}, {"alt", "a"}, {"text", longValue}, {"alt", "b"}}},
        {"EveryListedName",
         {{"title", "t"}},
         {{"placeholder", "16"}, {"album", "15"}, {"id", "14"}, {"name", "13"}, {"href", "12"},
          {"yoko_pos", "11"}, {"autoplay", "10"}, {"tate_pos", "9"}, {"cond", "8"}, {"maxlength", "7"},
          {"calc", "6"}, {"time", "5"}, {"text", "4"}, {"src", "3"}, {"loop", "2"}, {"title", longValue}}},
        {"Nothing", {{"src", "s"}, {"alt", "a"}}, {}},
    };
    std::vector<std::string> names(listedAttributeNames.begin(), listedAttributeNames.end());
    for (const char* other : {"zeta", "alt", "missing"}) names.emplace_back(other);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Attributes attributes;
        for (const auto& [name, value] : c.before) attributes.set(name, value);
        Model model;
        {
            auto filler = attributes.refill();
            for (const auto& [name, value] : c.filled) {
                filler.set(name, value);
                model.set(name, value);
            }
        }
        expectSame(attributes, model, names);
        attributes.set("src", "after");
        attributes.set("beta", "after");
        model.set("src", "after");
        model.set("beta", "after");
        expectSame(attributes, model, names);
    }
}

// A value given in two pieces is set as the two joined, in the filler's own
// way and through the attributes alike.
TEST(Attributes, FillerJoinsAValueOfTwoPieces) {
    struct Case {
        const char* title;
        Entries filledFirst;  // set through the filler before the pieces
        const char* name;
        std::string first;
        std::string second;
    };
    const Case cases[] = {
        {"IntoEmpty", {}, "href", "#", "label"},
        {"AfterOthers", {{"cond", "c"}, {"alt", "a"}}, "href", "#", "a label longer than the inline size"},
        {"EmptyPieces", {{"src", "s"}}, "href", "", ""},
        {"NameSetAgain", {{"href", "#old"}, {"cond", "c"}}, "href", "#", "new"},
        {"NotListed", {{"href", "#h"}}, "alt", "#", "x"},
    };
    std::vector<std::string> names(listedAttributeNames.begin(), listedAttributeNames.end());
    names.emplace_back("alt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Attributes attributes;
        attributes.set("title", "stale");
        Model model;
        {
            auto filler = attributes.refill();
            for (const auto& [name, value] : c.filledFirst) {
                filler.set(name, value);
                model.set(name, value);
            }
            filler.set(c.name, c.first, c.second);
            model.set(c.name, c.first + c.second);
            filler.set("time", "after");
            model.set("time", "after");
        }
        expectSame(attributes, model, names);
    }
}

TEST(Attributes, InitializerListKeepsTheLastValueOfARepeatedName) {
    const Attributes attributes{{"href", "#x"}, {"zeta", "1"}, {"cond", ""}, {"href", "#y"}, {"zeta", "2"}};
    EXPECT_EQ(entriesOf(attributes), (Entries{{"cond", ""}, {"href", "#y"}, {"zeta", "2"}}));
}

// A tag's attributes are handed to a command and then read into again: the
// set moved from must be empty and usable, with or without other names and
// values that do not fit inline.
TEST(Attributes, ASetMovedFromIsEmptyAndUsable) {
    const Entries cases[] = {
        {{"id", "bg"}},
        {{"src", "a value longer than the inline size of a string"}, {"id", "x"}},
        {{"alt", "a"}, {"title", "t"}},
    };
    for (const auto& entries : cases) {
        Attributes from;
        for (const auto& [name, value] : entries) from.set(name, value);
        const Entries held = entriesOf(from);

        Attributes constructed(std::move(from));
        EXPECT_EQ(entriesOf(constructed), held);
        EXPECT_TRUE(from.empty());
        EXPECT_EQ(from.begin(), from.end());
        EXPECT_EQ(from.find(entries[0].first), std::nullopt);
        // Names held before the move, set again in another order.
        from.set("name", "again");
        from.set(entries.back().first, "last");
        Entries expected{{"name", "again"}, {entries.back().first, "last"}};
        if (entries.back().first == "title") std::swap(expected[0], expected[1]);
        EXPECT_EQ(entriesOf(from), expected);

        Attributes assigned{{"time", "1"}, {"other", "o"}};
        assigned = std::move(constructed);
        EXPECT_EQ(entriesOf(assigned), held);
        EXPECT_TRUE(constructed.empty());
        EXPECT_EQ(constructed.find(entries[0].first), std::nullopt);
        constructed.set("alt", "again");
        EXPECT_EQ(entriesOf(constructed), (Entries{{"alt", "again"}}));

        Attributes copied{{"loop", "true"}};
        copied = assigned;
        EXPECT_EQ(entriesOf(copied), held);
        EXPECT_EQ(entriesOf(assigned), held);

        // Swapped both ways, each set keeps working with the other's storage.
        Attributes other{{"time", "2"}, {"data", "d"}};
        const Entries otherHeld = entriesOf(other);
        swap(copied, other);
        EXPECT_EQ(entriesOf(copied), otherHeld);
        EXPECT_EQ(entriesOf(other), held);
        other.clear();
        other.set("src", "s");
        EXPECT_EQ(entriesOf(other), (Entries{{"src", "s"}}));
        copied.set("title", "t");
        EXPECT_EQ(entriesOf(copied), (Entries{{"title", "t"}, {"time", "2"}, {"data", "d"}}));
    }
}

// A value set from a view of the set's own storage.
TEST(Attributes, ValueTakenFromTheSetItself) {
    Attributes attributes{{"src", "abc"}, {"id", "x"}};
    attributes.set("title", *attributes.find("src"));
    attributes.set("id", *attributes.find("src"));
    EXPECT_EQ(entriesOf(attributes), (Entries{{"title", "abc"}, {"src", "abc"}, {"id", "abc"}}));
}

// The same where the values' storage grows for the value, added or in place
// of one held: the value is read before the storage it lies in goes.
TEST(Attributes, ValueTakenFromTheSetItselfAsTheStorageGrows) {
    const std::string first(40, 'f');
    const std::string second(70, 's');
    const struct {
        const char* to;
        Entries expected;
    } cases[] = {
        {"title", {{"title", second}, {"src", first}, {"id", second}}},
        {"src", {{"src", second}, {"id", second}}},
        {"id", {{"src", first}, {"id", second}}},
    };
    for (const auto& c : cases) {
        Attributes attributes{{"src", first}, {"id", second}};
        attributes.set(c.to, *attributes.find("id"));
        EXPECT_EQ(entriesOf(attributes), c.expected) << c.to;
        Attributes filled;
        {
            auto filler = filled.refill();
            filler.set("src", first);
            filler.set("id", second);
        }
        filled.set(c.to, *filled.find("id"));
        EXPECT_EQ(entriesOf(filled), c.expected) << c.to;
    }
}

}  // namespace
}  // namespace talebook
