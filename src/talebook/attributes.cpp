#include "talebook/attributes.h"

#include <stdexcept>

namespace talebook {

static_assert(notListed <= 32, "a bit of filled_ for each listed name");

Attributes::Attributes(const Attributes& other)
    : values_(other.values_),
      ends_(other.ends_),
      filled_(other.filled_),
      others_(other.others() ? std::make_unique<common::OrderedMap>(*other.others_) : nullptr) {}

Attributes& Attributes::operator=(const Attributes& other) {
    if (this != &other) {
        values_ = other.values_;
        ends_ = other.ends_;
        filled_ = other.filled_;
        others_ = other.others() ? std::make_unique<common::OrderedMap>(*other.others_) : nullptr;
    }
    return *this;
}

void Attributes::placeListed(std::size_t rank, std::string_view value) {
    const std::size_t slot = slotOf(rank);
    const std::size_t count = filledCount();
    const std::size_t begin = slot == 0 ? 0 : ends_[slot - 1];
    const std::size_t end = (filled_ & bitOf(rank)) != 0 ? ends_[slot] : begin;
    if (value.size() > mostBytes || values_.size() - (end - begin) > mostBytes - value.size())
        throw std::length_error("attribute values of one element longer than 4 GiB");
    // Unsigned arithmetic: adding the difference shifts the later ends down as
    // well as up.
    const auto shift = static_cast<std::uint32_t>(value.size() - (end - begin));
    if ((filled_ & bitOf(rank)) == 0) {
        // A new slot: the later slots' ends move up one place. Values set in
        // rank order (as a document's are read) go at the end, moving nothing.
        for (std::size_t s = count; s > slot; --s) ends_[s] = ends_[s - 1] + shift;
        filled_ |= bitOf(rank);
    } else {
        for (std::size_t s = slot + 1; s < count; ++s) ends_[s] += shift;
    }
    ends_[slot] = static_cast<std::uint32_t>(begin + value.size());
    if (begin == values_.size()) values_.append(value);
    else values_.replace(begin, end - begin, value);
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

Attributes::Entry Attributes::Iterator::operator*() const {
    if (bits_ != 0) {
        const auto rank = static_cast<std::size_t>(std::countr_zero(bits_));
        return {listedAttributeNames[rank], owner_->valueAt(position_)};
    }
    const std::size_t listed = owner_->filledCount();
    const auto& [name, value] = *(owner_->others_->begin() + static_cast<std::ptrdiff_t>(position_ - listed));
    return {name, value};
}

}  // namespace talebook
