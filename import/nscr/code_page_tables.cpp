#include "import/nscr/code_page_tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <deque>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nscr {
namespace {

// ASCII is the same in both encodings: the run of it at `in` passes
// unchanged, sixteen bytes at a time where it can (eight without SSE2). A
// block that the run ends in is copied whole too (what follows the run in it
// is written over next), and the run's end found in it: its bytes are not
// copied one by one. The output has room for that, as for three bytes for
// each byte of input.
inline void copyAscii(const unsigned char*& in, const unsigned char* end, char*& o) {
#if defined(__SSE2__)
    for (; end - in >= 16; in += 16, o += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), block);
        if (const auto high = static_cast<unsigned>(_mm_movemask_epi8(block))) {
            const auto ascii = static_cast<std::size_t>(std::countr_zero(high));
            in += ascii;
            o += ascii;
            return;
        }
    }
#endif
    for (std::uint64_t word; end - in >= 8; in += 8, o += 8) {
        std::memcpy(&word, in, 8);
        std::memcpy(o, &word, 8);
        if (const std::uint64_t high = word & 0x8080808080808080u) {
            const auto ascii = static_cast<std::size_t>(std::countr_zero(high)) / 8;
            in += ascii;
            o += ascii;
            return;
        }
    }
    while (in != end && *in < 0x80) *o++ = static_cast<char>(*in++);
}

// What the system converter makes of exactly these bytes on their own.
struct Probe {
    bool complete;
    int error;
    std::size_t consumed;
    std::size_t size;
    char out[16];

    std::string_view bytes() const { return std::string_view(out, size); }
    bool refused(int expected) const { return !complete && error == expected && consumed == 0; }
};

Probe probe(iconv_t cd, std::string_view input) {
    Probe p{};
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = p.out;
    std::size_t outLeft = sizeof p.out;
    const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    p.error = result == static_cast<std::size_t>(-1) ? errno : 0;
    p.complete = p.error == 0;
    p.consumed = input.size() - inLeft;
    p.size = sizeof p.out - outLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return p;
}

// Whether the system converter passes every ASCII byte unchanged, as both
// directions do with pure-ASCII texts.
bool keepsAscii(iconv_t cd) {
    for (unsigned b = 0; b < 0x80; ++b) {
        const char byte = static_cast<char>(b);
        const Probe p = probe(cd, std::string_view(&byte, 1));
        if (!p.complete || p.bytes() != std::string_view(&byte, 1)) return false;
    }
    return true;
}

// Every byte, and every pair of a lead byte and the byte after it. The system
// converter decodes a byte on its own, or a lead byte with the byte after it,
// or refuses the byte (one replacement, and the next byte starts afresh); a
// lead byte at the end of the text is refused too.
//
// An entry holds up to three UTF-8 bytes in memory order and their count,
// from 1: in bits 28-31 where it stands for two bytes of input (a pair that
// decodes as one), in bits 24-27 where it stands for one. A pair that the
// system converter treats otherwise is marked as such and goes to it. (A
// byte the system converter decodes to nothing leaves the whole text to it.)
//
// Every byte of 0x80 and above is looked up with the byte after it, in a
// table of all such pairs: the entry of a byte that decodes on its own (or
// is refused) tells that for every byte after it. Most of a Japanese text
// is pairs that decode as one, whose entries are told from all others by
// one test of their count. An entry is learnt when its pair is first met: a
// text meets a few dozen of the pairs of a lead byte, and asking the system
// converter about all of them would cost more than a short script's
// decoding.
//
// The bytes as the low bytes of a word, in memory order on this machine.
constexpr std::uint32_t packed(std::string_view bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
}

class DecodeTable final : public CharsetConverter::Table {
    // The entries of what one byte and what a pair decode to.
    static constexpr std::uint32_t oneByteEntry(std::string_view utf8) {
        return packed(utf8) | static_cast<std::uint32_t>(utf8.size()) << 24;
    }
    static constexpr std::uint32_t pairEntry(std::string_view utf8) {
        return packed(utf8) | static_cast<std::uint32_t>(utf8.size()) << 28;
    }
    static constexpr std::size_t oneByteCount(std::uint32_t entry) { return entry >> 24 & 0xF; }
    static constexpr std::size_t pairCount(std::uint64_t entry) { return entry >> 28; }
    static constexpr std::uint32_t refusal = packed(replacementChar) | std::uint32_t{replacementChar.size()} << 24;

public:
    static std::unique_ptr<Table> create(iconv_t cd) {
        // Entries are written out as words whose low bytes come first in memory.
        if constexpr (std::endian::native != std::endian::little) return nullptr;
        auto table = std::make_unique<DecodeTable>(cd);
        for (unsigned b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const Probe single = probe(cd, std::string_view(&byte, 1));
            if (single.complete && single.consumed == 1 && single.size >= 1 && single.size <= 3) {
                if (b < 0x80 && single.bytes() != std::string_view(&byte, 1)) return nullptr;
                table->singles_[b] = oneByteEntry(single.bytes());
            } else if (b >= 0x80 && single.refused(EINVAL)) {
                table->singles_[b] = leadByte;
            } else if (b >= 0x80 && single.refused(EILSEQ)) {
                table->singles_[b] = refusal;
            } else {
                return nullptr;
            }
        }
        return table;
    }

    explicit DecodeTable(iconv_t cd)
        : cd_(cd), pairs_(static_cast<std::uint32_t*>(std::calloc(pairSlots, sizeof(std::uint32_t)))) {
        if (!pairs_) throw std::bad_alloc();
    }

    // A piece of a few kilobytes at a time: room is made for the most a
    // piece can give (three bytes per input byte), where room made for the
    // whole text at once would fill three times its length with zeros, far
    // more memory than the decoded text touches.
    std::size_t append(std::string& out, std::string_view text) override {
        // Japanese text grows by about half. Storage reserved at once is
        // touched only as it is written, where growing piece by piece would
        // move the text again and again into new storage.
        out.reserve(out.size() + text.size() + text.size() / 2 + 4);
        std::size_t done = 0;
        while (done < text.size()) {
            const std::string_view piece = text.substr(done, pieceEnd(text, done) - done);
            const std::size_t decoded = appendPiece(out, piece);
            done += decoded;
            if (decoded < piece.size()) break;
        }
        return done;
    }

    // The room is there already: the whole text is one block.
    std::size_t appendAt(char*& out, std::string_view text) override {
        const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
        const auto* const end = begin + text.size();
        const auto* in = begin;
        decodeBlock(in, end, end, out);
        return static_cast<std::size_t>(in - begin);
    }

private:
    static constexpr std::size_t pieceBytes = 4096;

    // Where the piece that starts at `from` ends: just past the first byte
    // below 0x80 from pieceBytes on. A character ends there, since such a
    // byte is an ASCII character or the second byte of a pair, never a lead
    // byte, so the pieces decode as the whole text would.
    static std::size_t pieceEnd(std::string_view text, std::size_t from) {
        std::size_t i = from + pieceBytes;
        while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80) ++i;
        return std::min(i + 1, text.size());
    }

    // Room is made for what Japanese text takes (half as much again as its
    // bytes), not for the most any text could take (three times its bytes):
    // a string is filled with zeros as it grows, and filling the most would
    // cost more than the decoding. The piece is decoded in blocks that fit
    // the room left whatever they hold, so that no character needs a test of
    // its own; once the blocks get short, the rest gets the most room.
    std::size_t appendPiece(std::string& out, std::string_view text) {
        const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
        const auto* const end = begin + text.size();
        const auto* in = begin;
        std::size_t used = out.size();
        out.resize(used + text.size() + text.size() / 2 + roomPerStep);
        for (;;) {
            const auto left = static_cast<std::size_t>(end - in);
            std::size_t fits = (out.size() - used - roomPerStep) / maxBytesPerByte;
            if (fits < left && fits < shortestBlock) {
                out.resize(used + maxBytesPerByte * left + roomPerStep);
                fits = left;
            }
            char* o = out.data() + used;
            const bool known = decodeBlock(in, in + std::min(fits, left), end, o);
            used = static_cast<std::size_t>(o - out.data());
            if (!known || in >= end) break;
        }
        out.resize(used);
        return static_cast<std::size_t>(in - begin);
    }

    // Decodes the characters that start before `blockEnd` (the last may end
    // one byte after it, up to `end`). False at a pair the system converter
    // must decode, `at` standing at it.
    bool decodeBlock(const unsigned char*& at, const unsigned char* blockEnd, const unsigned char* end, char*& out) {
        // Held here: a store through `o` might change them as far as the
        // compiler knows, which would reload them at every character.
        const unsigned char* in = at;
        char* o = out;
        const std::uint32_t* const pairs = pairs_.get();
        // A byte of 0x80 and above is read with the byte after it: the
        // text's last byte, which has none, is decoded after the loop.
        const unsigned char* const pairsEnd = std::min(blockEnd, end - 1);
        bool known = true;
        while (in < pairsEnd) {
            // The byte and the one after it, read once as the pair's place
            // and for the test of the first. The entry is looked up before
            // the test: most of a Japanese text is pairs that decode as one,
            // which then take one test, and a first byte below 0x80 finds
            // an entry of no pair.
            std::uint16_t two;
            std::memcpy(&two, in, sizeof two);
            const std::size_t place = two;
            const std::uint32_t e = pairs[place];
            if (const std::size_t count = pairCount(e)) {
                std::memcpy(o, &e, 4);  // the fourth byte is overwritten next or cut off
                o += count;
                in += 2;
                continue;
            }
            if ((place & 0x80) == 0) {
                copyAscii(in, blockEnd, o);
                continue;
            }
            if (e == unmet) {
                learn(in[0], in[1]);
                continue;
            }
            if (e == systemDecodes) {
                known = false;
                break;
            }
            // The first byte alone.
            std::memcpy(o, &e, 4);
            o += oneByteCount(e);
            ++in;
        }
        if (known && in < blockEnd && in + 1 == end) {
            // The last byte, alone: a lead byte there is refused.
            if (*in < 0x80) {
                *o++ = static_cast<char>(*in);
            } else {
                const std::uint32_t e = singles_[*in] == leadByte ? refusal : singles_[*in];
                std::memcpy(o, &e, 4);
                o += oneByteCount(e);
            }
            ++in;
        }
        at = in;
        out = o;
        return known;
    }

    // The entries of the pairs, at the place of the two bytes read as a
    // word (the first is the low byte). Only the places of a first byte of
    // 0x80 and above are ever learnt; the others are only read, and stay as
    // the table starts.
    static constexpr std::size_t pairSlots = std::size_t{1} << 16;
    static std::size_t pairIndex(unsigned char first, unsigned char second) {
        return static_cast<std::size_t>(second) << 8 | first;
    }
    // A pair not met yet, as the table starts: no entry has bytes but stands
    // for none.
    static constexpr std::uint32_t unmet = 0;
    // A pair the system converter decodes.
    static constexpr std::uint32_t systemDecodes = 1;
    // A byte's own entry where it decodes only with the byte after it.
    static constexpr std::uint32_t leadByte = 0;
    // The most one step of the decoding writes: one character, four bytes wide.
    static constexpr std::size_t roomPerStep = 4;
    // The most UTF-8 bytes one input byte gives (a half-width katakana).
    static constexpr std::size_t maxBytesPerByte = 3;
    // Blocks shorter than this are not worth one more round.
    static constexpr std::size_t shortestBlock = 64;

    // Learns the entry of the pair of `first` and `second`, met for the
    // first time.
    void learn(unsigned char first, unsigned char second) {
        const std::uint32_t single = singles_[first];
        pairs_[pairIndex(first, second)] = single == leadByte ? learnPair(first, second) : single;
    }

    // What the system converter makes of the pair alone.
    std::uint32_t learnPair(unsigned char lead, unsigned char trail) const {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const Probe p = probe(cd_, std::string_view(pair, 2));
        if (p.complete && p.consumed == 2 && p.size >= 1 && p.size <= 3) return pairEntry(p.bytes());
        if (p.refused(EILSEQ)) return refusal;
        return systemDecodes;
    }

    // Storage given back with std::free, as calloc made it.
    struct FreeStorage {
        void operator()(std::uint32_t* storage) const { std::free(storage); }
    };

    iconv_t cd_;  // the converter's, for learning
    std::array<std::uint32_t, 256> singles_{};
    // Made by calloc: storage this large comes as fresh pages that read as
    // zeros, so that only the rows of the first bytes a text meets are ever
    // touched, where zeros written at once would touch all of it.
    std::unique_ptr<std::uint32_t[], FreeStorage> pairs_;
};

// Every character of the Basic Multilingual Plane. The system converter
// encodes it, or refuses it (one "?" for the character). Other characters
// and broken UTF-8 are left to the system converter, which treats some of
// them specially.
//
// An entry holds up to two bytes, their count in bits 16-17, and bit 31 once
// learnt; a character that the system converter treats otherwise is learnt
// with no bytes and bit 30, and goes to it; one the code page lacks holds the
// default character and bit 29, and is counted. Entries come in rows of the
// 64 characters whose UTF-8 forms differ in the last byte only, so that a
// character's row and place are read off its bytes without putting its code
// together. A row is made when a character of it is first met: a text uses a
// few dozen, and memory never touched costs no page faults.
class EncodeTable final : public CharsetConverter::Table {
public:
    static std::unique_ptr<Table> create(iconv_t cd) {
        if constexpr (std::endian::native != std::endian::little) return nullptr;
        if (!keepsAscii(cd)) return nullptr;
        return std::make_unique<EncodeTable>(cd);
    }

    explicit EncodeTable(iconv_t cd) : cd_(cd) {
        rows_.fill(unmadeRow_.data());
        refusedRow_.fill(learnt | otherwise);
        // The forms that are not characters go to the system converter:
        // overlong ones (a lead byte E0 before a second byte below A0, C0
        // and C1) and surrogates (ED before a second byte from A0).
        for (std::size_t second = 0; second < 0x20; ++second) {
            rows_[threeByteRow(0xE0, static_cast<unsigned char>(0x80 + second))] = refusedRow_.data();
            rows_[threeByteRow(0xED, static_cast<unsigned char>(0xA0 + second))] = refusedRow_.data();
        }
        rows_[twoByteRow(0xC0)] = refusedRow_.data();
        rows_[twoByteRow(0xC1)] = refusedRow_.data();
    }

    std::size_t append(std::string& out, std::string_view text) override {
        const std::size_t start = out.size();
        out.resize(start + text.size() + 2);  // never more bytes than the UTF-8, written two at a time
        char* o = out.data() + start;
        const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
        const auto* const end = begin + text.size();
        const auto* in = begin;
        std::uint32_t word;
        // Up to here four bytes are left to read as a word.
        const auto* const wordsEnd = text.size() >= 4 ? end - 3 : begin;
        while (in != end) {
            // A run of three-byte sequences (Japanese text) whose characters
            // the table holds plainly goes the shortest way; the step below
            // takes every other case, and these too.
            while (in < wordsEnd && (std::memcpy(&word, in, 4), isThreeByteWord(word))) {
                const std::uint32_t e = rows_[threeByteRow(word)][threeBytePlace(word)];
                if ((e & (learnt | otherwise | defaulted)) != learnt) break;
                put(o, e);
                in += 3;
            }
            if (in == end) break;
            const unsigned char lead = *in;
            if (lead < 0x80) {
                copyAscii(in, end, o);
                continue;
            }
            // Well-formed two- and three-byte sequences only; anything else
            // goes to the system converter, from here on. Three-byte
            // sequences are told by one look at a word where four bytes are
            // left.
            std::size_t row;
            unsigned place;
            std::size_t length;
            if (end - in >= 4 && (std::memcpy(&word, in, 4), isThreeByteWord(word))) {
                row = threeByteRow(word);
                place = threeBytePlace(word);
                length = 3;
            } else if ((lead & 0xF0) == 0xE0 && end - in >= 3 && isContinuation(in[1]) && isContinuation(in[2])) {
                row = threeByteRow(lead, in[1]);
                place = in[2] & 0x3Fu;
                length = 3;
            } else if ((lead & 0xE0) == 0xC0 && end - in >= 2 && isContinuation(in[1])) {
                row = twoByteRow(lead);
                place = in[1] & 0x3Fu;
                length = 2;
            } else {
                break;
            }
            std::uint32_t e = rows_[row][place];
            if ((e & (learnt | otherwise | defaulted)) != learnt) {
                if (e == 0) e = learn(row, place, in, length);
                if (e & otherwise) break;
                if (e & defaulted) ++defaulted_;
            }
            put(o, e);
            in += length;
        }
        out.resize(static_cast<std::size_t>(o - out.data()));
        return static_cast<std::size_t>(in - begin);
    }

private:
    static constexpr std::uint32_t learnt = 1u << 31;
    static constexpr std::uint32_t otherwise = 1u << 30;
    static constexpr std::uint32_t defaulted = 1u << 29;

    using Row = std::array<std::uint32_t, 64>;
    // The rows of three-byte sequences by the second byte's low six bits and
    // the lead byte's low four (in that order, which a word gives in two
    // steps), then those of two-byte sequences by the lead byte's low five.
    static constexpr std::size_t threeByteRows = 16 * 64;
    static constexpr std::size_t twoByteRows = 32;

    static bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
    // The entry's bytes onto the output (two are written, its count kept).
    static void put(char*& o, std::uint32_t entry) {
        std::memcpy(o, &entry, 2);
        o += (entry >> 16) & 3;
    }
    static std::size_t threeByteRow(unsigned char lead, unsigned char second) {
        return std::size_t{second & 0x3Fu} << 4 | (lead & 0x0Fu);
    }
    // Four bytes read as a word, whose first three are a lead byte of a
    // three-byte sequence and two continuation bytes.
    static bool isThreeByteWord(std::uint32_t word) { return (word & 0xC0C0F0u) == 0x8080E0u; }
    static std::size_t threeByteRow(std::uint32_t word) { return (word & 0x0Fu) | (word >> 4 & 0x3F0u); }
    static unsigned threeBytePlace(std::uint32_t word) { return word >> 16 & 0x3Fu; }
    static std::size_t twoByteRow(unsigned char lead) { return threeByteRows + (lead & 0x1Fu); }

    // The entry of the character at `utf8`, learnt, in a row made for it if
    // need be.
    std::uint32_t learn(std::size_t row, unsigned place, const unsigned char* utf8, std::size_t length) {
        if (rows_[row] == unmadeRow_.data()) rows_[row] = madeRows_.emplace_back().data();
        return rows_[row][place] = entryOf(utf8, length);
    }

    std::uint32_t entryOf(const unsigned char* utf8, std::size_t length) {
        const Probe p = probe(cd_, std::string_view(reinterpret_cast<const char*>(utf8), length));
        std::string_view bytes;
        std::uint32_t flags = learnt;
        if (p.complete && p.consumed == length && p.size <= 2) {
            bytes = p.bytes();
        } else if (p.refused(EILSEQ)) {
            bytes = defaultChar;
            flags |= defaulted;
        } else {
            return learnt | otherwise;
        }
        return flags | static_cast<std::uint32_t>(bytes.size()) << 16 | packed(bytes);
    }

    iconv_t cd_;  // the converter's, for learning
    // Every row not made yet is this one: it stays empty, and its entries
    // send every character to learning.
    Row unmadeRow_{};
    // The row of the forms that are not characters.
    Row refusedRow_{};
    std::array<std::uint32_t*, threeByteRows + twoByteRows> rows_;
    std::deque<Row> madeRows_;  // a deque: a row stays where it is as more are made
};

}  // namespace

std::size_t CharsetConverter::Table::appendAt(char*& out, std::string_view text) {
    std::string converted;
    const std::size_t done = append(converted, text);
    std::memcpy(out, converted.data(), converted.size());
    out += converted.size();
    return done;
}

std::unique_ptr<CharsetConverter::Table> learnTable(CharsetConverter::Direction direction, iconv_t cd) {
    return direction == CharsetConverter::Direction::fromShiftJis ? DecodeTable::create(cd) : EncodeTable::create(cd);
}

}  // namespace nscr
