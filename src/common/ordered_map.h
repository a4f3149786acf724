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
    OrderedMap(OrderedMap&&) noexcept = default;
    OrderedMap& operator=(OrderedMap&&) noexcept = default;

    // Inserts the key at the end, or replaces the value of an existing key.
    void set(std::string_view key, std::string value);
    // The stored value, or nullptr when the key is absent.
    const std::string* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Removes every entry; the storage stays for the entries to come.
    void clear() {
        entries_.clear();
        index_.reset();
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::ptrdiff_t indexOf(std::string_view key) const;
    void rebuildIndex();

    std::vector<Entry> entries_;
    // Built once the map grows past a few entries, so that small attribute
    // maps stay cheap and large alias tables stay fast.
    std::unique_ptr<std::unordered_map<std::string_view, std::size_t>> index_;
};

}  // namespace common
