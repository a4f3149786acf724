#pragma once
// Runs of bytes of multibyte characters (0x80 and above): Japanese text in
// Shift_JIS and in UTF-8 alike is mostly long runs of them, so they are
// passed over eight bytes at a time.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace common {

// The end of the run of bytes of 0x80 and above that starts at `from`:
// `from` itself where no such byte stands there.
inline std::size_t highByteRunEnd(std::string_view text, std::size_t from) {
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::size_t end = from;
    for (std::uint64_t word; end + 8 <= text.size(); end += 8) {
        std::memcpy(&word, text.data() + end, sizeof word);
        // The first byte of the word below 0x80 ends the run: its high bit
        // is the first one set here, counted from the word's first byte.
        if (const std::uint64_t low = ~word & highBits) {
            const int before = std::endian::native == std::endian::little ? std::countr_zero(low) : std::countl_zero(low);
            return end + static_cast<std::size_t>(before) / 8;
        }
    }
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
    return end;
}

}  // namespace common
