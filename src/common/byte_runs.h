#pragma once
// Runs of bytes of multibyte characters (0x80 and above): Japanese text in
// Shift_JIS and in UTF-8 alike is mostly long runs of them, so they are
// passed over eight bytes at a time.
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
        if ((word & highBits) != highBits) break;
    }
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
    return end;
}

}  // namespace common
