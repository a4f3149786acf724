// Arbitrary bytes through both code-page conversions: never an error, and
// decoding always yields valid UTF-8. Converters that have converted enough
// text to learn their tables must give the same bytes as a fresh converter,
// which converts a short text through the system converter alone.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "import/nscr/charset.h"

namespace {

using Direction = nscr::CharsetConverter::Direction;

// The amount of non-ASCII text after which a converter learns its table.
constexpr std::size_t learnAfterBytes = std::size_t{64} << 10;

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

// One converter per direction for the whole fuzzing run, made to learn its
// table on a long text of one repeated character before first use.
nscr::CharsetConverter& learntConverter(Direction direction) {
    static nscr::CharsetConverter* const converters[2] = {
        [] {
            auto* converter = new nscr::CharsetConverter(Direction::fromShiftJis);
            std::string warmUp;
            for (std::size_t i = 0; i < learnAfterBytes; i += 2) warmUp += "\x82\xa0";  // あ
            std::string out;
            converter->append(out, warmUp);
            return converter;
        }(),
        [] {
            auto* converter = new nscr::CharsetConverter(Direction::toShiftJis);
            std::string warmUp;
            for (std::size_t i = 0; i < learnAfterBytes; i += 3) warmUp += "\xe3\x81\x82";  // あ
            std::string out;
            converter->append(out, warmUp);
            return converter;
        }(),
    };
    return *converters[direction == Direction::fromShiftJis ? 0 : 1];
}

// A text short enough that a fresh converter never learns: its result is the
// system converter's, which the learnt converter must reproduce.
void compareWithLearnt(Direction direction, std::string_view input, const std::string& fresh) {
    if (input.size() >= learnAfterBytes) return;
    std::string learnt;
    learntConverter(direction).append(learnt, input);
    if (learnt != fresh) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string decoded = nscr::fromShiftJis(bytes);
    if (!isValidUtf8(decoded)) std::abort();
    if (decoded.find('\0') != std::string::npos) std::abort();
    compareWithLearnt(Direction::fromShiftJis, bytes, decoded);

    std::string encoded = nscr::toShiftJis(decoded);
    if (encoded.find('\0') != std::string::npos) std::abort();
    compareWithLearnt(Direction::toShiftJis, decoded, encoded);

    std::string raw = nscr::toShiftJis(bytes);  // invalid UTF-8 in, still no failure
    compareWithLearnt(Direction::toShiftJis, bytes, raw);
    return 0;
}
