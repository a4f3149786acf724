#pragma once
// A string-to-string map that remembers the order in which keys were first
// inserted. Documents and scripts are written in that order, so a run gives the
// same bytes every time; setting an existing key replaces the value in place.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace common {

class OrderedMap {
public:
    using Entry = std::pair<std::string, std::string>;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries);
    OrderedMap(const OrderedMap& other);
    OrderedMap& operator=(const OrderedMap& other);
    // A map moved from is empty: its spare entries go with the storage, so
    // its count must not stay behind.
    // Here, to be inlined: every command made takes its map by a move.
    OrderedMap(OrderedMap&& other) noexcept
        : entries_(std::move(other.entries_)), size_(std::exchange(other.size_, 0)), index_(std::move(other.index_)) {
        other.entries_.clear();
    }
    OrderedMap& operator=(OrderedMap&& other) noexcept {
        if (this != &other) {
            entries_ = std::move(other.entries_);
            size_ = std::exchange(other.size_, 0);
            index_ = std::move(other.index_);
            other.entries_.clear();
        }
        return *this;
    }

    // Inserts the key at the end, or replaces the value of an existing key.
    void set(std::string_view key, std::string value);
    // The value of the key, for the caller to fill: the stored one, or an
    // empty one inserted at the end when the key is absent. The reference is
    // valid until the map next changes.
    std::string& operator[](std::string_view key);
    // The stored value, or nullptr when the key is absent.
    const std::string* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Removes every entry. The entries' strings stay, to be filled again by
    // the entries to come: a map that is cleared and filled for each tag of
    // a document makes no string of its own after the first few tags.
    void clear() {
        size_ = 0;
        index_.reset();
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    auto begin() const { return entries_.cbegin(); }
    auto end() const { return entries_.cbegin() + static_cast<std::ptrdiff_t>(size_); }

private:
    std::ptrdiff_t indexOf(std::string_view key) const;
    // A new entry at the end with that key, its value left as the spare
    // entry's (the caller sets it).
    Entry& append(std::string_view key);
    void rebuildIndex();

    // The map's entries are the first size_; the rest are spare, kept for
    // their storage after a clear.
    std::vector<Entry> entries_;
    std::size_t size_ = 0;
    // Built once the map grows past a few entries, so that small attribute
    // maps stay cheap and large alias tables stay fast.
    std::unique_ptr<std::unordered_map<std::string_view, std::size_t>> index_;
};

}  // namespace common
