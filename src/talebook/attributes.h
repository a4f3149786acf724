#pragma once
// The attributes of a command element: name -> value, each name at most once.
//
// Command elements are written with their attributes in a fixed order of
// names (listedAttributeNames), and the names of that list are almost the
// only ones a command carries. So each listed name has a slot, found by its
// place in the list (its rank) rather than by comparing names: setting one
// from a literal name is a store into a known slot, and writing walks the
// filled slots in order. The values of the filled slots lie end to end in
// one buffer, in the order they were first set (so that setting a new name
// is an append, whatever its rank), whose storage stays when they are
// cleared, to be filled again: a command reused or a tag read again grows
// none. Any other name (a document may carry names of its own) goes to a map
// of the others, made only when one comes, which keeps them in the order
// first set.
//
// Iterating visits the listed names in their written order, then the others
// as first set: the order in which the attributes are written.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/ordered_map.h"
#include "talebook/put_bytes.h"

namespace talebook {

// The names of command attributes in their written order.
inline constexpr std::array<std::string_view, 16> listedAttributeNames{
    "title",    "loop",     "src",      "text", "time", "calc", "maxlength", "cond",
    "tate_pos", "autoplay", "yoko_pos", "href", "name", "id",   "album",     "placeholder"};

// The rank of a name that is not among the listed names.
inline constexpr std::size_t notListed = listedAttributeNames.size();

namespace detail {
// The number of bits set. The library's count is a call on the baseline
// x86-64 target, which has no instruction for it; this is a dozen
// instructions inline (the classic sum of bit fields of doubling width).
constexpr std::uint32_t bitCount(std::uint32_t bits) {
    bits = bits - ((bits >> 1) & 0x55555555u);
    bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0Fu;
    return (bits * 0x01010101u) >> 24;
}

// The place among the listed names [first, last) of a name of `length` bytes.
// A comparison of a known number of bytes is a load and a compare where one
// of any length would call the library.
template <std::size_t length>
constexpr std::size_t rankOfLength(std::string_view name, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
        const std::string_view listed = listedAttributeNames[i];
        if (listed.size() == length && std::char_traits<char>::compare(listed.data(), name.data(), length) == 0)
            return i;
    }
    return notListed;
}
}  // namespace detail

// The rank of the name among the listed names, or notListed. Inline and
// constant-evaluable, so that the rank of a literal name folds to its value
// where the name is set or looked up. Names are told apart by their length
// first, which leaves at most seven to compare.
constexpr std::size_t listedAttributeRank(std::string_view name) {
    switch (name.size()) {
    case 2: return detail::rankOfLength<2>(name, 13, 14);    // id
    case 3: return detail::rankOfLength<3>(name, 2, 3);      // src
    case 4: return detail::rankOfLength<4>(name, 1, 13);     // loop text time calc cond href name
    case 5: return detail::rankOfLength<5>(name, 0, 15);     // title album
    case 8: return detail::rankOfLength<8>(name, 8, 11);     // tate_pos autoplay yoko_pos
    case 9: return detail::rankOfLength<9>(name, 6, 7);      // maxlength
    case 11: return detail::rankOfLength<11>(name, 15, 16);  // placeholder
    default: return notListed;
    }
}

class Attributes {
public:
    using Entry = std::pair<std::string_view, std::string_view>;
    class Iterator;
    class Filler;

    Attributes() = default;
    // The entries set in order: a name given twice keeps its last value.
    // Inline, so that the ranks of literal names fold.
    Attributes(std::initializer_list<Entry> entries) {
        for (const auto& [name, value] : entries) set(name, value);
    }
    Attributes(const Attributes& other);
    Attributes& operator=(const Attributes& other);
    // An attribute set moved from is empty and can be filled again (a tag's
    // attributes are read into once more after a command took them).
    // Here, to be inlined: every command made takes its attributes by a move.
    Attributes(Attributes&& other) noexcept
        : values_(std::move(other.values_)),
          bounds_(other.bounds_),
          places_(other.places_),
          filled_(std::exchange(other.filled_, 0)),
          others_(std::move(other.others_)) {
        other.values_.clear();
    }
    Attributes& operator=(Attributes&& other) noexcept {
        if (this != &other) {
            values_ = std::move(other.values_);
            other.values_.clear();
            bounds_ = other.bounds_;
            places_ = other.places_;
            filled_ = std::exchange(other.filled_, 0);
            others_ = std::move(other.others_);
        }
        return *this;
    }
    ~Attributes() = default;
    // Member by member, without the three moves of the general swap: the
    // reader swaps a reused command's attributes with its tag's for every
    // element.
    friend void swap(Attributes& a, Attributes& b) noexcept {
        a.values_.swap(b.values_);
        std::swap(a.bounds_, b.bounds_);
        std::swap(a.places_, b.places_);
        std::swap(a.filled_, b.filled_);
        a.others_.swap(b.others_);
    }

    // Sets the value of the name, replacing an earlier one.
    void set(std::string_view name, std::string_view value) {
        const std::size_t rank = listedAttributeRank(name);
        if (rank < notListed) setListed(rank, value);
        else setOther(name, value);
    }
    // Empties the attributes, to be set anew through the filler: a command
    // made sets its attributes so, a name after another.
    Filler refill();

    // The stored value (possibly empty), or nothing when the name is absent.
    std::optional<std::string_view> find(std::string_view name) const {
        const std::size_t rank = listedAttributeRank(name);
        if (rank < notListed) {
            if ((filled_ & bitOf(rank)) == 0) return std::nullopt;
            return valueAt(placeOf(rank));
        }
        return findOther(name);
    }
    bool contains(std::string_view name) const { return find(name).has_value(); }

    std::size_t size() const { return filledCount() + (others_ ? others_->size() : 0); }
    bool empty() const { return size() == 0; }
    // Removes every attribute. The storage of the values stays, to be filled
    // again: the attributes of the reader's tag are cleared for every tag.
    void clear() {
        values_.clear();
        filled_ = 0;
        if (others_) others_->clear();
    }

    // Calls visit(rank, value) for each listed name present, in rank order.
    template <class Visit>
    void forEachListed(Visit&& visit) const {
        for (std::uint32_t bits = filled_; bits != 0; bits &= bits - 1) {
            const auto rank = static_cast<std::size_t>(std::countr_zero(bits));
            visit(rank, valueAt(placeOf(rank)));
        }
    }
    // For a writer's bound: the values of the listed names present, end to
    // end (in the order first set, not the written order).
    std::string_view listedValues() const { return values_.view(); }
    // The storage of the listed values may be read this many bytes past
    // their end (what these bytes hold is left unsaid), so that a writer may
    // look at them, and copy each, a block at a time. Where no value is held
    // there may be no storage at all.
    static constexpr std::size_t readableBytesPast = 16;
    // The names that are not listed, as first set; null when there are none.
    const common::OrderedMap* others() const { return others_ && !others_->empty() ? others_.get() : nullptr; }

    Iterator begin() const;
    Iterator end() const;

private:
    static constexpr std::uint32_t bitOf(std::size_t rank) { return std::uint32_t{1} << rank; }
    std::size_t filledCount() const { return detail::bitCount(filled_); }
    // The place of a present listed name's value among the values held.
    std::size_t placeOf(std::size_t rank) const { return places_[rank]; }
    std::string_view valueAt(std::size_t place) const {
        const std::size_t begin = bounds_[place];
        return {values_.data() + begin, bounds_[place + 1] - begin};
    }
    void setListed(std::size_t rank, std::string_view value) {
        // The usual case inline: a name not present yet, whose value goes at
        // the end.
        if ((filled_ & bitOf(rank)) == 0 && value.size() <= mostBytes - values_.size()) {
            const std::size_t place = filledCount();
            bounds_[place + 1] = static_cast<std::uint32_t>(values_.size() + value.size());
            places_[rank] = static_cast<std::uint8_t>(place);
            filled_ |= bitOf(rank);
            values_.append(value);
            return;
        }
        replaceListed(rank, value);
    }
    // The other case of setListed: a value replacing one (or one that would
    // take the values past the offsets' width).
    void replaceListed(std::size_t rank, std::string_view value);
    // Offsets are 32 bits wide, which keeps a command small.
    static constexpr std::size_t mostBytes = std::numeric_limits<std::uint32_t>::max();
    void setOther(std::string_view name, std::string_view value);
    std::optional<std::string_view> findOther(std::string_view name) const;

    // Bytes end to end. A value is appended by an inline copy, where a
    // string's append would call the library's copy for each: commands are
    // given their values a few bytes at a time, for almost every line. The
    // storage holds readableBytesPast bytes more than its capacity, and the
    // readableBytesPast bytes after the values are set as the values are, so
    // that reading them is reading bytes that were written; the room beyond
    // is left untouched, since a long value's room can be twice its size.
    class Values {
    public:
        Values() = default;
        Values(const Values& other) { append(other.view()); }
        Values& operator=(const Values& other) {
            if (this != &other) {
                size_ = 0;
                append(other.view());
            }
            return *this;
        }
        // The values moved from are empty.
        Values(Values&& other) noexcept
            : bytes_(std::move(other.bytes_)),
              size_(std::exchange(other.size_, 0)),
              capacity_(std::exchange(other.capacity_, 0)) {}
        Values& operator=(Values&& other) noexcept {
            bytes_ = std::move(other.bytes_);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
            return *this;
        }
        ~Values() = default;
        void swap(Values& other) noexcept {
            bytes_.swap(other.bytes_);
            std::swap(size_, other.size_);
            std::swap(capacity_, other.capacity_);
        }

        std::string_view view() const { return {bytes_.get(), size_}; }
        const char* data() const { return bytes_.get(); }
        std::size_t size() const { return size_; }
        // Empties them; the storage stays, to be filled again.
        void clear() { size_ = 0; }
        // `bytes` may be part of what they hold.
        void append(std::string_view bytes) {
            // Even an empty value makes the storage, whose bytes after the
            // values are set.
            if (bytes.size() > capacity_ - size_ || !bytes_) {
                appendGrown(bytes);
                return;
            }
            putBytes(bytes_.get() + size_, bytes);
            size_ += bytes.size();
            std::memset(bytes_.get() + size_, 0, readableBytesPast);
        }
        // The `count` bytes from `at` on replaced by `bytes`, which may be
        // part of what they hold.
        void replace(std::size_t at, std::size_t count, std::string_view bytes);

    private:
        // The bytes before `at`, `bytes`, and those from `at` + `count` on,
        // into new storage of at least `capacity` bytes: the old storage,
        // which `bytes` may lie in, goes once they are copied.
        void rebuild(std::size_t at, std::size_t count, std::string_view bytes, std::size_t capacity);
        void appendGrown(std::string_view bytes);

        std::unique_ptr<char[]> bytes_;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
    };

    // The values of the filled slots end to end, in the order first set.
    Values values_;
    // bounds_[p] and bounds_[p + 1]: the offsets in values_ of the p-th value
    // held and just past it, so that a value's bounds are two loads, the
    // first value's as well (bounds_[0] is 0, and never set); only the first
    // filledCount() + 1 are meaningful.
    std::array<std::uint32_t, notListed + 1> bounds_{};
    // For each rank, the place of its value among the values held,
    // meaningful where its bit of filled_ is set: a byte each, so that a
    // writer finds a place by one load.
    std::array<std::uint8_t, notListed> places_{};
    // Bit r set: the listed name of rank r is present.
    std::uint32_t filled_ = 0;
    std::unique_ptr<common::OrderedMap> others_;
};

// Visits the listed names present, in rank order, then the others.
class Attributes::Iterator {
public:
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Entry operator*() const;
    Iterator& operator++() {
        bits_ &= bits_ - 1;  // no change once the listed names are passed
        ++position_;
        return *this;
    }
    Iterator operator++(int) {
        Iterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const Iterator& other) const { return position_ == other.position_; }

private:
    friend class Attributes;
    Iterator(const Attributes* owner, std::uint32_t bits, std::size_t position)
        : owner_(owner), bits_(bits), position_(position) {}

    const Attributes* owner_ = nullptr;
    std::uint32_t bits_ = 0;  // the filled slots not yet visited
    std::size_t position_ = 0;
};

// Sets attributes emptied for it, each set() as Attributes::set() would. The
// names present and their count are kept here, where the compiler keeps them
// at hand, and stored in the attributes when the filler goes: setting a
// listed name is then an append and two stores (its place and its bound),
// not also a read back of them after it. Until the filler goes the
// attributes are not to be read.
class Attributes::Filler {
public:
    explicit Filler(Attributes& owner) : owner_(owner) { owner_.clear(); }
    Filler(const Filler&) = delete;
    Filler& operator=(const Filler&) = delete;
    ~Filler() { store(); }

    // Inline, so that the ranks of literal names fold.
    void set(std::string_view name, std::string_view value) {
        const std::size_t rank = listedAttributeRank(name);
        if (goesAtTheEnd(rank, value.size())) {
            owner_.values_.append(value);
            appended(rank);
            return;
        }
        state_ = setThroughOwner(owner_, state_, name, value);
    }
    // The value joined of two pieces, without a string made for it.
    void set(std::string_view name, std::string_view first, std::string_view second) {
        const std::size_t rank = listedAttributeRank(name);
        if (goesAtTheEnd(rank, first.size() + second.size())) {
            owner_.values_.append(first);
            owner_.values_.append(second);
            appended(rank);
            return;
        }
        std::string joined(first);
        joined += second;
        state_ = setThroughOwner(owner_, state_, name, joined);
    }

private:
    // What the attributes are to hold of the names set.
    struct State {
        std::uint32_t filled = 0;
        std::uint32_t count = 0;
    };
    // A name not listed, or set again: the owner, given the state, sets it;
    // the state after. Static, taking the state by value, so that the
    // filler's own stays at hand.
    static State setThroughOwner(Attributes& owner, State state, std::string_view name, std::string_view value);
    void store() noexcept { owner_.filled_ = state_.filled; }
    // The usual case of both sets: a listed name not set yet, whose value
    // of `bytes` bytes goes after the values held.
    [[gnu::always_inline]] bool goesAtTheEnd(std::size_t rank, std::size_t bytes) const {
        return rank < notListed && (state_.filled & bitOf(rank)) == 0 && bytes <= mostBytes - owner_.values_.size();
    }
    // That value is appended: its bound, its place and its name are noted.
    [[gnu::always_inline]] void appended(std::size_t rank) {
        owner_.bounds_[state_.count + 1] = static_cast<std::uint32_t>(owner_.values_.size());
        owner_.places_[rank] = static_cast<std::uint8_t>(state_.count);
        state_.filled |= bitOf(rank);
        ++state_.count;
    }

    Attributes& owner_;
    State state_;
};

inline Attributes::Filler Attributes::refill() { return Filler(*this); }

inline Attributes::Iterator Attributes::begin() const { return Iterator(this, filled_, 0); }
inline Attributes::Iterator Attributes::end() const { return Iterator(this, 0, size()); }

}  // namespace talebook
