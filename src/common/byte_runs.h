#pragma once
// Runs of bytes of multibyte characters (0x80 and above), and of ASCII:
// Japanese text in Shift_JIS and in UTF-8 alike is mostly long runs of the
// first, script and markup lines of the second, so they are passed over
// eight bytes at a time.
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

}  // namespace common
