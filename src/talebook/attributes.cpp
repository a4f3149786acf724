/*
 * Holds the less common paths of an attribute set: copying, replacing a held value, growing the
 * storage, unlisted names and reading an entry through an iterator. Listed values share one buffer
 * that bounds_, places_ and filled_ describe, so a value that changes length moves the offsets
 * after it. Replacing and growing both end in rebuild(), which copies into new storage.
 */
#include "talebook/attributes.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace talebook {

static_assert(notListed <= 32, "a bit of filled_ for each listed name");
static_assert(notListed <= 256, "a place fits its byte");

// A map that clear() left empty is not copied: the copy holds null instead.
Attributes::Attributes(const Attributes& other)
    : values_(other.values_),
      bounds_(other.bounds_),
      places_(other.places_),
      filled_(other.filled_),
      others_(other.others() ? std::make_unique<common::OrderedMap>(*other.others_) : nullptr) {}

Attributes& Attributes::operator=(const Attributes& other) {
    if (this != &other) {
        values_ = other.values_;
        bounds_ = other.bounds_;
        places_ = other.places_;
        filled_ = other.filled_;
        others_ = other.others() ? std::make_unique<common::OrderedMap>(*other.others_) : nullptr;
    }
    return *this;
}

void Attributes::replaceListed(std::size_t rank, std::string_view value) {
    const bool present = (filled_ & bitOf(rank)) != 0;
    const std::size_t place = present ? placeOf(rank) : filledCount();
    const std::size_t begin = bounds_[place];
    const std::size_t end = present ? bounds_[place + 1] : values_.size();
    // Compared by subtraction, so that no sum can wrap. An absent name reaches this point only
    // when its value does not fit, and so throws here.
    if (value.size() > mostBytes || values_.size() - (end - begin) > mostBytes - value.size())
        throw std::length_error("attribute values of one element longer than 4 GiB");
    // Only a present name comes here once the values fit: the values held
    // after it move by the difference (unsigned arithmetic, so that adding it
    // moves them down as well as up).
    const auto shift = static_cast<std::uint32_t>(value.size() - (end - begin));
    // With "abc" and "de" held, the bounds are 0, 3, 5. Replacing "abc" by "x" adds -2 modulo 2^32
    // to the last, giving 0, 1, 3 over "xde".
    for (std::size_t later = place + 1; later < filledCount(); ++later) bounds_[later + 1] += shift;
    bounds_[place + 1] = static_cast<std::uint32_t>(begin + value.size());
    values_.replace(begin, end - begin, value);
}

void Attributes::Values::replace(std::size_t at, std::size_t count, std::string_view bytes) {
    rebuild(at, count, bytes, capacity_);
}

void Attributes::Values::appendGrown(std::string_view bytes) {
    // Room for a few values at least, so that a command's first values need
    // no second growth.
    constexpr std::size_t leastCapacity = 32;
    // At least doubling keeps repeated appends cheap: 10 bytes added to 30 in a capacity of 32
    // give max(40, 64, 32) = 64.
    rebuild(size_, 0, bytes, std::max({size_ + bytes.size(), 2 * capacity_, leastCapacity}));
}

void Attributes::Values::rebuild(std::size_t at, std::size_t count, std::string_view bytes, std::size_t capacity) {
    const std::size_t size = size_ - count + bytes.size();
    capacity = std::max(capacity, size);
    auto rebuilt = std::make_unique_for_overwrite<char[]>(capacity + readableBytesPast);
    char* const start = rebuilt.get();
    // The guards keep memcpy from a null source, as bytes_ is before the first value.
    if (at != 0) std::memcpy(start, bytes_.get(), at);
    if (!bytes.empty()) std::memcpy(start + at, bytes.data(), bytes.size());
    if (at + count != size_) std::memcpy(start + at + bytes.size(), bytes_.get() + at + count, size_ - at - count);
    std::memset(start + size, 0, readableBytesPast);
    // Frees the old storage, so it must follow the copies: `bytes` may point into it.
    bytes_ = std::move(rebuilt);
    size_ = size;
    capacity_ = capacity;
}

void Attributes::setOther(std::string_view name, std::string_view value) {
    if (!others_) others_ = std::make_unique<common::OrderedMap>();
    others_->set(name, std::string(value));
}

std::optional<std::string_view> Attributes::findOther(std::string_view name) const {
    if (!others_) return std::nullopt;
    if (const std::string* value = others_->find(name)) return *value;
    return std::nullopt;
}

Attributes::Filler::State Attributes::Filler::setThroughOwner(Attributes& owner, State state, std::string_view name,
                                                              std::string_view value) {
    // The owner's filled_ is stale while a filler works, though its values, bounds and places are
    // current. Without this store, set() would take names already set for absent.
    owner.filled_ = state.filled;
    owner.set(name, value);
    return State{owner.filled_, static_cast<std::uint32_t>(owner.filledCount())};
}

Attributes::Entry Attributes::Iterator::operator*() const {
    if (bits_ != 0) {
        const auto rank = static_cast<std::size_t>(std::countr_zero(bits_));
        return {listedAttributeNames[rank], owner_->valueAt(owner_->placeOf(rank))};
    }
    // position_ counts both groups: with 3 listed names, position 4 is index 1 of the others. The
    // end iterator must not be dereferenced, since others_ may be null.
    const std::size_t listed = owner_->filledCount();
    const auto& [name, value] = *(owner_->others_->begin() + static_cast<std::ptrdiff_t>(position_ - listed));
    return {name, value};
}

}  // namespace talebook
