#include "import/nscr/charset.h"

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/byte_runs.h"
#include "import/nscr/code_page_tables.h"

namespace nscr {
namespace {

// The text up to the first NUL: script bytes are zero-terminated.
std::string_view untilNul(std::string_view text) {
    // An empty view may hold no storage at all, and memchr must not be given
    // a null pointer even for zero bytes.
    if (text.empty()) return text;
    const void* nul = std::memchr(text.data(), '\0', text.size());
    return nul ? text.substr(0, static_cast<const char*>(nul) - text.data()) : text;
}

// Eight bytes at once: a byte in each place of a word.
constexpr std::uint64_t lowBits = 0x0101010101010101u;
constexpr std::uint64_t highBits = 0x8080808080808080u;

bool isAscii(std::string_view text) { return common::asciiRunEnd(text, 0) == text.size(); }

[[noreturn]] void throwConversionError(int error) {
    throw std::runtime_error(std::string("Couldn't convert string: ") + std::strerror(error));
}

iconv_t openConverter(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throwConversionError(errno);
    return cd;
}

// Length of the well-formed UTF-8 sequence at the start of text, or 0 when
// the bytes there are not one (stray continuation, overlong, surrogate, cut).
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

// What to do with the input at a point the converter refused: the text to put
// in its place and how many input bytes it stands for.
struct Substitute {
    std::string_view text;
    std::size_t skip;
};

using SubstituteFn = Substitute (*)(std::string_view rest);

Substitute decodeSubstitute(std::string_view) {
    // One replacement per bad byte; the next byte may start a valid character.
    return {replacementChar, 1};
}

Substitute encodeSubstitute(std::string_view rest) {
    // A well-formed character the code page lacks is replaced whole; a broken
    // UTF-8 byte is replaced alone.
    const std::size_t length = utf8SequenceLength(rest);
    return {defaultChar, length ? length : 1};
}

// The converter goes through an internal buffer in two stages, and when the
// second stage refuses a character it redoes the call's input up to there.
// Feeding it the whole input at once after a refusal would make every
// unmappable character cost a full buffer; so after a refusal it gets short
// pieces, doubled after each clean one, and clean text is still converted in
// large calls.
constexpr std::size_t shortPiece = 64;

// How one direction sizes its output and replaces what the converter refuses.
struct DirectionTraits {
    const char* to;
    const char* from;
    // Output bytes per input byte that are always enough for what the system
    // converter writes: halfwidth katakana grow from one byte to three when
    // decoding; encoding never grows. A substitute makes room of its own.
    std::size_t maxGrowth;
    SubstituteFn substitute;
};

constexpr DirectionTraits decoding{"UTF-8", "CP932", 3, decodeSubstitute};
constexpr DirectionTraits encoding{"CP932", "UTF-8", 1, encodeSubstitute};

// Appends the conversion of the whole input to `output`, replacing what the
// converter refuses. The output grows with the input still to convert, never
// with what `output` already holds, so appending short pieces to a long text
// stays cheap.
// Returns how many substitutes it wrote.
std::size_t appendConverted(iconv_t cd, std::string& output, std::string_view input,
                            const DirectionTraits& traits) {
    std::size_t substitutes = 0;
    std::size_t used = output.size();
    const auto ensureRoom = [&](std::size_t room) {
        if (output.size() - used < room) output.resize(used + room);
    };

    char* in = const_cast<char*>(input.data());  // iconv does not write to it
    const char* const end = input.data() + input.size();
    // Japanese text grows by about half when decoded; more room is made when
    // needed.
    ensureRoom(traits.maxGrowth == 1 ? input.size() + 16 : input.size() + input.size() / 2 + 16);
    std::size_t piece = input.size();
    while (in != end) {
        ensureRoom(16);
        const std::size_t inLeft = static_cast<std::size_t>(end - in);
        std::size_t pieceLeft = std::min(piece, inLeft);
        char* out = output.data() + used;
        std::size_t outLeft = output.size() - used;
        const std::size_t result = iconv(cd, &in, &pieceLeft, &out, &outLeft);
        const int error = errno;
        used = output.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            if (piece < inLeft) piece *= 2;
            continue;
        }
        if (error == E2BIG) {
            ensureRoom(traits.maxGrowth * static_cast<std::size_t>(end - in) + 16);
        } else if (error == EINVAL && in + pieceLeft != end) {
            piece *= 2;  // the piece ended inside a character: take it whole next time
        } else if (error == EILSEQ || error == EINVAL) {
            const Substitute sub = traits.substitute(std::string_view(in, static_cast<std::size_t>(end - in)));
            ensureRoom(sub.text.size());
            std::copy(sub.text.begin(), sub.text.end(), output.begin() + static_cast<std::ptrdiff_t>(used));
            used += sub.text.size();
            ++substitutes;
            in += sub.skip;
            piece = shortPiece;
        } else {
            throwConversionError(error);
        }
    }
    // Ends any shift state and readies the converter for the next piece; the
    // encodings used here have none, so this writes nothing, but it keeps the
    // converter's contract.
    ensureRoom(16);
    char* out = output.data() + used;
    std::size_t outLeft = output.size() - used;
    if (iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1))
        throwConversionError(errno);
    output.resize(output.size() - outLeft);
    return substitutes;
}

}  // namespace

bool passesUnchanged(std::string_view text) {
    std::size_t i = 0;
    for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, sizeof word);
        // A byte with its high bit set shows in `word`; where none has, a
        // zero byte sets the high bit of its place in word - lowBits (and
        // a place above it may be set by its borrow, but only past a zero).
        if (((word | (word - lowBits)) & highBits) != 0) return false;
    }
    for (; i < text.size(); ++i)
        if (text[i] == '\0' || static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

std::string fromShiftJis(std::string_view bytes) {
    std::string text;
    CharsetConverter(CharsetConverter::Direction::fromShiftJis).append(text, bytes);
    return text;
}

std::size_t writeWellFormedUtf8(char* out, std::string_view text) {
    text = untilNul(text);
    char* o = out;
    const auto copy = [&o](std::string_view bytes) {
        if (!bytes.empty()) std::memcpy(o, bytes.data(), bytes.size());
        o += bytes.size();
    };
    while (!text.empty()) {
        // Runs of ASCII are copied whole.
        const std::size_t ascii = common::asciiRunEnd(text, 0);
        copy(text.substr(0, ascii));
        text.remove_prefix(ascii);
        if (text.empty()) break;
        const std::size_t length = utf8SequenceLength(text);
        copy(length ? text.substr(0, length) : replacementChar);
        text.remove_prefix(length ? length : 1);
    }
    return static_cast<std::size_t>(o - out);
}

void appendWellFormedUtf8(std::string& out, std::string_view text) {
    const std::size_t used = out.size();
    out.resize(used + CharsetConverter::roomFor(text.size()));
    out.resize(used + writeWellFormedUtf8(out.data() + used, text));
}

std::string toShiftJis(std::string_view utf8) {
    std::string bytes;
    CharsetConverter(CharsetConverter::Direction::toShiftJis).append(bytes, utf8);
    return bytes;
}

namespace {

// Non-ASCII text a converter converts through the system converter before it
// starts a table: short texts never pay for one. An encoding table costs no
// more to start than a few calls of the system converter (its rows are made
// as their characters are met, each learnt with one call), so encoding starts
// one with its first non-ASCII text.
std::size_t learnAfterBytes(CharsetConverter::Direction direction) {
    return direction == CharsetConverter::Direction::toShiftJis ? 0 : std::size_t{16} << 10;
}

}  // namespace

CharsetConverter::CharsetConverter(Direction direction) : direction_(direction) {}

CharsetConverter::~CharsetConverter() {
    if (handle_) iconv_close(static_cast<iconv_t>(handle_));
}

void* CharsetConverter::handle() {
    if (!handle_) {
        const DirectionTraits& traits = direction_ == Direction::fromShiftJis ? decoding : encoding;
        handle_ = openConverter(traits.to, traits.from);
    }
    return handle_;
}

void CharsetConverter::append(std::string& out, std::string_view text) {
    if (passesUnchanged(text)) {
        out.append(text);
        return;
    }
    text = untilNul(text);
    if (isAscii(text)) {
        out.append(text);
        return;
    }
    if (!learnt_ && (unlearntBytes_ += text.size()) >= learnAfterBytes(direction_)) {
        learnt_ = true;
        table_ = learnTable(direction_, static_cast<iconv_t>(handle()));
    }
    if (table_) text.remove_prefix(table_->append(out, text));
    if (text.empty()) return;
    if (direction_ == Direction::fromShiftJis) {
        appendConverted(static_cast<iconv_t>(handle()), out, text, decoding);
        return;
    }
    defaulted_ += appendConverted(static_cast<iconv_t>(handle()), out, text, encoding);
}

std::size_t CharsetConverter::appendAt(char* out, std::string_view text) {
    char* o = out;
    const auto copy = [&o](std::string_view bytes) {
        if (!bytes.empty()) std::memcpy(o, bytes.data(), bytes.size());
        o += bytes.size();
    };
    if (passesUnchanged(text)) {
        copy(text);
        return text.size();
    }
    text = untilNul(text);
    if (isAscii(text)) {
        copy(text);
        return text.size();
    }
    if (!learnt_ && (unlearntBytes_ += text.size()) >= learnAfterBytes(direction_)) {
        learnt_ = true;
        table_ = learnTable(direction_, static_cast<iconv_t>(handle()));
    }
    if (table_) text.remove_prefix(table_->appendAt(o, text));
    if (!text.empty()) {
        std::string rest;
        if (direction_ == Direction::fromShiftJis) {
            appendConverted(static_cast<iconv_t>(handle()), rest, text, decoding);
        } else {
            defaulted_ += appendConverted(static_cast<iconv_t>(handle()), rest, text, encoding);
        }
        copy(rest);
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t CharsetConverter::defaultedCharacters() const {
    return defaulted_ + (table_ ? table_->defaulted() : 0);
}

}  // namespace nscr
