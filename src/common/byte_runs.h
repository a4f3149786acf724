#pragma once
// Runs of bytes of multibyte characters (0x80 and above), and of ASCII:
// Japanese text in Shift_JIS and in UTF-8 alike is mostly long runs of the
// first, script and markup lines of the second, so they are passed over
// eight bytes at a time; and the search for one byte in a short span, done
// the same way.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace common {

namespace detail {

// The end of the run that starts at `from` of bytes of 0x80 and above
// (`high`) or below 0x80: `from` itself where no such byte stands there.
template <bool high>
std::size_t runEnd(std::string_view text, std::size_t from) {
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::size_t end = from;
    for (std::uint64_t word; end + 8 <= text.size(); end += 8) {
        std::memcpy(&word, text.data() + end, sizeof word);
        // The first byte of the word outside the run ends it: its high bit
        // is the first one set here, counted from the word's first byte.
        if (const std::uint64_t outside = (high ? ~word : word) & highBits) {
            const int before =
                std::endian::native == std::endian::little ? std::countr_zero(outside) : std::countl_zero(outside);
            return end + static_cast<std::size_t>(before) / 8;
        }
    }
    while (end < text.size() && (static_cast<unsigned char>(text[end]) >= 0x80) == high) ++end;
    return end;
}

}  // namespace detail

// The end of the run of bytes of 0x80 and above that starts at `from`:
// `from` itself where no such byte stands there.
inline std::size_t highByteRunEnd(std::string_view text, std::size_t from) { return detail::runEnd<true>(text, from); }

// The same for a run of ASCII (bytes below 0x80).
inline std::size_t asciiRunEnd(std::string_view text, std::size_t from) { return detail::runEnd<false>(text, from); }

// The first byte equal to `c` at or after `from` and before `end` (at most
// the text's size), or `end` where there is none. The spans searched (a
// string literal, the indentation between elements, an attribute value) are
// mostly a few bytes long, where eight bytes to a test beat a call of the
// library's search.
inline std::size_t findByteBefore(std::string_view text, std::size_t from, std::size_t end, char c) {
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    constexpr std::uint64_t lowBits = ~highBits;
    const std::uint64_t pattern = 0x0101010101010101u * static_cast<unsigned char>(c);
    std::size_t at = from;
    for (std::uint64_t word; at + 8 <= end; at += 8) {
        std::memcpy(&word, text.data() + at, sizeof word);
        // x has a zero byte where the word has c, and `found` the high bit
        // of each such byte alone: no carry crosses from one byte to the
        // next, so the first set bit is the first c whatever the byte order.
        const std::uint64_t x = word ^ pattern;
        if (const std::uint64_t found = ~(((x & lowBits) + lowBits) | x | lowBits)) {
            const int before =
                std::endian::native == std::endian::little ? std::countr_zero(found) : std::countl_zero(found);
            return at + static_cast<std::size_t>(before) / 8;
        }
    }
    while (at < end && text[at] != c) ++at;
    return at;
}

}  // namespace common
