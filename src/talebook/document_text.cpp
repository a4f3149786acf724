/*
 * Shifts the text down over erased bytes, and moves it whole into larger storage.
 */
#include "talebook/document_text.h"

#include <algorithm>
#include <utility>

namespace talebook {

void DocumentText::erase(std::size_t from, std::size_t count) {
    // `from + count` must not pass `size_`, or the unsigned length wraps.
    std::memmove(bytes_.get() + from, bytes_.get() + from + count, size_ - from - count);
    size_ -= count;
}

void DocumentText::grow(std::size_t bytes) {
    // With 100 of 128 bytes used, 40 more give max(140, 256) = 256.
    const std::size_t capacity = std::max(size_ + bytes, 2 * capacity_);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ != 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
}

}  // namespace talebook
