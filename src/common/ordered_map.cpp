#include "common/ordered_map.h"

#include <utility>

namespace common {
namespace {
constexpr std::size_t indexThreshold = 16;
constexpr std::size_t initialCapacity = 4;

// Keys of small maps are attribute names of a few bytes, most of them told
// apart by their length or first byte: compared here byte by byte, where a
// call to the library's comparison would cost more than the comparison.
bool sameKey(std::string_view stored, std::string_view key) {
    if (stored.size() != key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (stored[i] != key[i]) return false;
    return true;
}
}  // namespace

OrderedMap::OrderedMap(std::initializer_list<Entry> entries) {
    entries_.reserve(entries.size());
    for (const auto& [key, value] : entries) set(key, value);
}

// The entries are unique already: copied whole (not the spare ones), with an
// index of their own.
OrderedMap::OrderedMap(const OrderedMap& other) : entries_(other.begin(), other.end()), size_(other.size_) {
    rebuildIndex();
}

OrderedMap& OrderedMap::operator=(const OrderedMap& other) {
    if (this != &other) {
        entries_.assign(other.begin(), other.end());
        size_ = other.size_;
        rebuildIndex();
    }
    return *this;
}

void OrderedMap::rebuildIndex() {
    index_.reset();
    if (size_ <= indexThreshold) return;
    index_ = std::make_unique<std::unordered_map<std::string_view, std::size_t>>();
    index_->reserve(entries_.capacity());
    for (std::size_t i = 0; i < size_; ++i) index_->emplace(entries_[i].first, i);
}

std::ptrdiff_t OrderedMap::indexOf(std::string_view key) const {
    if (index_) {
        auto it = index_->find(key);
        return it == index_->end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }
    for (std::size_t i = 0; i < size_; ++i)
        if (sameKey(entries_[i].first, key)) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

OrderedMap::Entry& OrderedMap::append(std::string_view key) {
    const auto capacityBefore = entries_.capacity();
    if (size_ < entries_.size()) {
        entries_[size_].first.assign(key);
    } else {
        // Attribute maps hold a few entries: room for them at once instead
        // of growing one by one.
        if (capacityBefore == 0) entries_.reserve(initialCapacity);
        entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
    }
    ++size_;
    // The index views the stored keys; when the vector reallocates they move,
    // so the index is rebuilt then (amortised constant time per insertion).
    if (size_ > indexThreshold) {
        if (!index_ || entries_.capacity() != capacityBefore)
            rebuildIndex();
        else
            index_->emplace(entries_[size_ - 1].first, size_ - 1);
    }
    return entries_[size_ - 1];
}

void OrderedMap::set(std::string_view key, std::string value) {
    if (auto i = indexOf(key); i >= 0) {
        entries_[static_cast<std::size_t>(i)].second = std::move(value);
        return;
    }
    append(key).second = std::move(value);
}

std::string& OrderedMap::operator[](std::string_view key) {
    if (auto i = indexOf(key); i >= 0) return entries_[static_cast<std::size_t>(i)].second;
    std::string& value = append(key).second;
    value.clear();
    return value;
}

const std::string* OrderedMap::find(std::string_view key) const {
    auto i = indexOf(key);
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].second;
}

}  // namespace common
