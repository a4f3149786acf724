// Arbitrary bytes through both code-page conversions: never an error, and
// decoding always yields valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "import/nscr/charset.h"

namespace {
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string decoded = nscr::fromShiftJis(bytes);
    if (!isValidUtf8(decoded)) std::abort();
    if (decoded.find('\0') != std::string::npos) std::abort();
    std::string encoded = nscr::toShiftJis(decoded);
    if (encoded.find('\0') != std::string::npos) std::abort();
    nscr::toShiftJis(bytes);  // invalid UTF-8 in, still no failure
    return 0;
}
