#include "talebook/element.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace talebook {
namespace {

// The listed names in their written order, each as it is written before its
// value, so that an attribute's start is one append.
constexpr std::array<std::string_view, notListed> attributeStarts{
    " title=\"",    " loop=\"",     " src=\"",      " text=\"", " time=\"", " calc=\"",
    " maxlength=\"", " cond=\"",     " tate_pos=\"", " autoplay=\"", " yoko_pos=\"", " href=\"",
    " name=\"",     " id=\"",       " album=\"",    " placeholder=\""};

static_assert([] {
    for (std::size_t rank = 0; rank < notListed; ++rank) {
        const std::string_view name = listedAttributeNames[rank];
        const std::string_view start = attributeStarts[rank];
        if (start.size() != name.size() + 3 || start[0] != ' ' || start.substr(1, name.size()) != name ||
            start.substr(name.size() + 1) != "=\"")
            return false;
    }
    return true;
}(), "each start writes the name of its rank");

bool isDecimal(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// "&#digits;" or "&#xhex;" at the start of `ref`: the code point and the
// length of the reference, or length 0 when it is not one or names a
// character XML does not allow.
std::pair<std::uint32_t, std::size_t> characterReference(std::string_view ref) {
    if (ref.size() < 4 || ref[1] != '#') return {0, 0};
    const bool hex = ref[2] == 'x';
    std::size_t i = hex ? 3 : 2;
    const std::size_t digitsStart = i;
    std::uint32_t value = 0;
    for (; i < ref.size() && ref[i] != ';'; ++i) {
        const int digit = hex ? hexValue(ref[i]) : (isDecimal(ref[i]) ? ref[i] - '0' : -1);
        if (digit < 0) return {0, 0};
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        if (value > 0x10FFFF) return {0, 0};  // also keeps the sum from wrapping
    }
    if (i == ref.size() || i == digitsStart || !isXmlChar(value)) return {0, 0};
    return {value, i + 1};
}

constexpr std::pair<std::string_view, char> predefinedEntities[] = {
    {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};

// The entity or character reference at the start of `ref` (which begins with
// "&"), appended decoded; returns its length, or 0 when it is none of them.
std::size_t appendReference(std::string& out, std::string_view ref) {
    for (const auto& [entity, character] : predefinedEntities) {
        if (ref.starts_with(entity)) {
            out += character;
            return entity.size();
        }
    }
    const auto [codePoint, length] = characterReference(ref);
    if (length != 0) appendUtf8(out, codePoint);
    return length;
}

// The bytes an escaping form must look at: the markup characters it writes as
// references, the C0 controls XML does not allow, and 0xEF, which leads the
// UTF-8 forms of U+FFFE and U+FFFF.
// One flag (0 or 1) per byte value; flags are bytes rather than bools so that
// eight of them can be or-ed together without a branch for each.
using SpecialBytes = std::array<unsigned char, 256>;

constexpr SpecialBytes specialBytes(bool quote, bool apostrophe) {
    SpecialBytes special{};
    for (int c = 0; c < 0x20; ++c) special[static_cast<std::size_t>(c)] = c != '\t' && c != '\n' && c != '\r';
    special['&'] = true;
    special['<'] = true;
    special['>'] = true;
    special['"'] = quote;
    special['\''] = apostrophe;
    special[0xEF] = true;
    return special;
}

constexpr SpecialBytes textNodeBytes = specialBytes(true, true);
constexpr SpecialBytes attributeBytes = specialBytes(true, false);
constexpr SpecialBytes runBytes = specialBytes(false, false);
// Only what XML does not allow: the markup characters stay.
constexpr SpecialBytes disallowedBytes = [] {
    SpecialBytes special = specialBytes(false, false);
    special['&'] = false;
    special['<'] = false;
    special['>'] = false;
    return special;
}();

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// U+FFFE or U+FFFF at `i`, which holds 0xEF: three bytes, else none.
bool isNonCharacterAt(std::string_view text, std::size_t i) {
    return i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
           (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF);
}

#if defined(__SSE2__)
// A bit for each byte of the block of sixteen that the form's table may mark,
// found a few instructions for the block where a look at each byte would be
// a few for each byte. Every byte up to 0x1F is taken for one, so that one
// test finds the controls: TAB, LF and CR among them, which the table does
// not mark and the form then keeps. Setting a bit maps a pair of bytes to
// one: '"' and '&' (0x22, 0x26) to '&', '<' and '>' (0x3C, 0x3E) to '>'.
// Inline where the table is known, whose entries it reads then fold.
inline unsigned markedBytes(__m128i block, const SpecialBytes& special) {
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
    const __m128i angle = _mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(0x02)), _mm_set1_epi8('>'));
    const __m128i ampersand = special['"'] ? _mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(0x04)), _mm_set1_epi8('&'))
                                           : _mm_cmpeq_epi8(block, _mm_set1_epi8('&'));
    __m128i marked = _mm_or_si128(_mm_or_si128(control, angle),
                                  _mm_or_si128(ampersand, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xEF)))));
    if (special['\'']) marked = _mm_or_si128(marked, _mm_cmpeq_epi8(block, _mm_set1_epi8('\'')));
    return static_cast<unsigned>(_mm_movemask_epi8(marked));
}

inline __m128i loadBlock(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
#endif

// The first byte at or after `from` that the form must look at, or the
// text's size. Almost every byte of a text needs nothing: eight bytes are
// tested at once, with one branch for the eight.
std::size_t nextSpecial(std::string_view text, std::size_t from, const SpecialBytes& special) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto anyOfEight = [&](std::size_t at) {
        const unsigned char* b = bytes + at;
        return special[b[0]] | special[b[1]] | special[b[2]] | special[b[3]] | special[b[4]] | special[b[5]] |
               special[b[6]] | special[b[7]];
    };
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8)
        if (anyOfEight(i)) break;
    // Fewer than eight bytes left, none of them special: the eight that end
    // the text are tested at once (some a second time) instead of one by one.
    if (i + 8 > text.size() && text.size() >= from + 8 && !anyOfEight(text.size() - 8)) return text.size();
    while (i < text.size() && !special[bytes[i]]) ++i;
    return i;
}

// What a form writes for the byte at `i`, one its table marks: the
// reference or U+FFFD, and the bytes it stands for. An 0xEF that leads an
// allowed character gets no replacement and stays.
struct Replacement {
    std::string_view text;
    std::size_t length;
};

Replacement replacementAt(std::string_view text, std::size_t i) {
    switch (static_cast<unsigned char>(text[i])) {
        case '&': return {"&amp;", 1};
        case '"': return {"&quot;", 1};
        case '\'': return {"&apos;", 1};
        case '<': return {"&lt;", 1};
        case '>': return {"&gt;", 1};
        case 0xEF:
            if (!isNonCharacterAt(text, i)) return {{}, 1};
            return {replacementCharacter, 3};
        default: return {replacementCharacter, 1};  // a control character
    }
}

// Into a string or the document's text.
template <class Out>
void appendEscaped(Out& out, std::string_view text, const SpecialBytes& special) {
    std::size_t start = 0;
    for (std::size_t i = nextSpecial(text, 0, special); i < text.size(); i = nextSpecial(text, i, special)) {
        const Replacement replacement = replacementAt(text, i);
        if (replacement.text.empty()) {
            ++i;
            continue;
        }
        out.append(text.substr(start, i - start));
        out.append(replacement.text);
        start = i + replacement.length;
        i = start;
    }
    out.append(text.substr(start));
}

// putEscaped from the byte at `start` on, `at` being where it goes.
char* putEscapedFrom(char* at, std::string_view text, std::size_t start, const SpecialBytes& special) {
    for (std::size_t i = nextSpecial(text, start, special); i < text.size(); i = nextSpecial(text, i, special)) {
        const Replacement replacement = replacementAt(text, i);
        if (replacement.text.empty()) {
            ++i;
            continue;
        }
        at = putBytes(at, text.substr(start, i - start));
        at = putBytes(at, replacement.text);
        start = i + replacement.length;
        i = start;
    }
    return putBytes(at, text.substr(start));
}

#if defined(__SSE2__)
// putEscaped for a text of a block or more: a block of sixteen bytes at a
// time is looked at and copied whole, which it is written as unless
// something in it is marked; the bytes after the last whole block are
// looked at in the block that ends the text. The form's table is a template
// argument, so that markedBytes folds its entries. Out of line, so that the
// path of short texts, the most taken, saves none of the registers this
// loop takes.
template <const SpecialBytes& special>
[[gnu::noinline]] char* putEscapedBlocks(char* at, std::string_view text) {
    const char* const bytes = text.data();
    std::size_t i = 0;
    while (i + 16 <= text.size()) {
        const __m128i block = loadBlock(bytes + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), block);
        const unsigned marked = markedBytes(block, special);
        if (marked == 0) {
            at += 16;
            i += 16;
            continue;
        }
        const auto plain = static_cast<std::size_t>(std::countr_zero(marked));
        at += plain;
        i += plain;
        const Replacement replacement =
            special[static_cast<unsigned char>(bytes[i])] ? replacementAt(text, i) : Replacement{{}, 1};
        if (replacement.text.empty()) {
            *at++ = bytes[i++];
        } else {
            at = putBytes(at, replacement.text);
            i += replacement.length;
        }
    }
    const std::size_t left = text.size() - i;
    if (left == 0) return at;
    if ((markedBytes(loadBlock(bytes + text.size() - 16), special) >> (16 - left)) == 0)
        return putBytes(at, text.substr(i));
    return putEscapedFrom(at, text, i, special);
}
#endif

#if defined(__SSE2__)
// putEscaped for a text shorter than a block: its bytes are loaded as
// putBytes copies them (two pieces that overlap, or three single bytes),
// looked at together in one block, and stored from where they were loaded
// unless one of them is marked.
template <const SpecialBytes& special>
char* putEscapedShort(char* at, std::string_view text) {
    const char* const from = text.data();
    const std::size_t size = text.size();
    if (size >= 8) {
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        const __m128i block = _mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(head));
        if (markedBytes(block, special) != 0) return putEscapedFrom(at, text, 0, special);
        std::memcpy(at, &head, 8);
        std::memcpy(at + size - 8, &tail, 8);
    } else if (size >= 4) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        const __m128i block = _mm_set_epi32(0, 0, static_cast<int>(tail), static_cast<int>(head));
        // The lanes past the eight bytes hold zeros, which count as controls.
        if ((markedBytes(block, special) & 0xFF) != 0) return putEscapedFrom(at, text, 0, special);
        std::memcpy(at, &head, 4);
        std::memcpy(at + size - 4, &tail, 4);
    } else if (size > 0) {
        const char first = from[0];
        const char middle = from[size / 2];
        const char last = from[size - 1];
        const __m128i block = _mm_setr_epi8(first, middle, last, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        if ((markedBytes(block, special) & 0x7) != 0) return putEscapedFrom(at, text, 0, special);
        at[0] = first;
        at[size / 2] = middle;
        at[size - 1] = last;
    }
    return at + size;
}
#endif

template <const SpecialBytes& special>
char* putEscaped(char* at, std::string_view text) {
#if defined(__SSE2__)
    return text.size() < 16 ? putEscapedShort<special>(at, text) : putEscapedBlocks<special>(at, text);
#else
    // A short text (a ruby's reading, a link's text) is copied a byte at a
    // time as it is tested, which costs less than finding its end first.
    if (text.size() < 16) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (special[byte]) return putEscapedFrom(at + i, text, i, special);
            at[i] = static_cast<char>(byte);
        }
        return at + text.size();
    }
    return putEscapedFrom(at, text, 0, special);
#endif
}

}  // namespace

void appendEscapedText(std::string& out, std::string_view text) { appendEscaped(out, text, textNodeBytes); }

void appendEscapedText(DocumentText& out, std::string_view text) { appendEscaped(out, text, textNodeBytes); }

void appendEscapedRun(DocumentText& out, std::string_view text) { appendEscaped(out, text, runBytes); }

std::string allowedCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text, disallowedBytes);
    return out;
}

std::size_t referenceLength(std::string_view ref) {
    for (const auto& entry : predefinedEntities)
        if (ref.starts_with(entry.first)) return entry.first.size();
    return characterReference(ref).second;
}

std::string decodeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    appendDecodedValue(out, value);
    return out;
}

void appendDecodedValue(std::string& out, std::string_view value) {
    // Values are mostly short and hold no "&": copied at once.
    bool plain = true;
    for (char c : value) {
        if (c == '&') {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += value;
        return;
    }
    std::size_t start = 0;
    for (std::size_t i = value.find('&'); i != std::string_view::npos; i = value.find('&', start)) {
        out.append(value, start, i - start);
        const std::size_t length = appendReference(out, value.substr(i));
        if (length == 0) {
            out += '&';  // not a reference: the "&" stays as written
            start = i + 1;
        } else {
            start = i + length;
        }
    }
    out.append(value, start);
}

namespace {

// The escaped value and its closing quote, after the attribute's start.
template <class Out>
void appendAttributeValue(Out& out, std::string_view value) {
    appendEscaped(out, value, attributeBytes);
    out += '"';
}

// An attribute's start padded to a fixed size, so that it is written by one
// copy of that size: its room holds the padding, which what follows
// overwrites. Aligned to a power of two, so that one is found by a shift of
// its rank.
struct alignas(32) PaddedStart {
    std::array<char, 16> bytes;
    std::size_t size;
};

constexpr std::array<PaddedStart, notListed> paddedStarts = [] {
    std::array<PaddedStart, notListed> padded{};
    for (std::size_t rank = 0; rank < notListed; ++rank) {
        const std::string_view start = attributeStarts[rank];
        for (std::size_t i = 0; i < start.size(); ++i) padded[rank].bytes[i] = start[i];
        padded[rank].size = start.size();
    }
    return padded;
}();

static_assert(std::ranges::all_of(attributeStarts, [](std::string_view start) { return start.size() <= 16; }),
              "each start fits its padded copy");
static_assert(mostListedFramingBytes == sizeof(PaddedStart::bytes) + 1,
              "a listed name's bound holds its padded start and the closing quote");

// Whether the attributes' listed values are some bytes, none of which
// attributeBytes marks; looked at a block at a time, which their storage
// allows (Attributes::readableBytesPast).
bool listedValuesArePlain(const Attributes& attributes) {
    const std::string_view values = attributes.listedValues();
    if (values.empty()) return false;
#if defined(__SSE2__)
    static_assert(Attributes::readableBytesPast >= 16, "a block from any value on may be read");
    const char* at = values.data();
    std::size_t left = values.size();
    for (; left > 16; at += 16, left -= 16)
        if (markedBytes(loadBlock(at), attributeBytes) != 0) return false;
    // The bytes of the last block past the values' end are not theirs.
    return (markedBytes(loadBlock(at), attributeBytes) & ((1u << left) - 1)) == 0;
#else
    return nextSpecial(values, 0, attributeBytes) == values.size();
#endif
}

// A listed value that needs no escaping, of attributes whose values are
// some bytes (so that they have storage), a block of sixteen bytes at a
// time, the last of which may pass its end: its storage may be read, and
// the written room (mostCommandAttributeBytes) written, that far. The first
// block is copied whatever the value's size: values are mostly shorter.
char* putPlainValue(char* at, std::string_view value) {
    static_assert(Attributes::readableBytesPast >= 16 && mostBlockOverrunBytes >= 16,
                  "a block from any value on may be read and written");
    std::memcpy(at, value.data(), 16);
    for (std::size_t i = 16; i < value.size(); i += 16) std::memcpy(at + i, value.data() + i, 16);
    return at + value.size();
}

// " name=\"" of the listed name of that rank.
char* putAttributeStart(char* at, std::size_t rank) {
    std::memcpy(at, paddedStarts[rank].bytes.data(), sizeof(PaddedStart::bytes));
    return at + paddedStarts[rank].size;
}

}  // namespace

char* putEscapedText(char* at, std::string_view text) { return putEscaped<textNodeBytes>(at, text); }

char* putEscapedRun(char* at, std::string_view text) { return putEscaped<runBytes>(at, text); }

char* putCommandAttributes(char* at, const Attributes& attributes) {
    // The listed values lie end to end: one look over all of them finds
    // whether any needs escaping, which almost none does, so that each is
    // then copied as it is.
    if (listedValuesArePlain(attributes)) {
        attributes.forEachListed([&at](std::size_t rank, std::string_view value) {
            at = putPlainValue(putAttributeStart(at, rank), value);
            *at++ = '"';
        });
    } else {
        attributes.forEachListed([&at](std::size_t rank, std::string_view value) {
            at = putEscaped<attributeBytes>(putAttributeStart(at, rank), value);
            *at++ = '"';
        });
    }
    if (const common::OrderedMap* others = attributes.others()) {
        for (const auto& [name, value] : *others) {
            *at++ = ' ';
            at = putBytes(at, name);
            at = putBytes(at, "=\"");
            at = putEscaped<attributeBytes>(at, value);
            *at++ = '"';
        }
    }
    return at;
}


void appendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    appendAttributeValue(out, value);
}

std::size_t mostOtherAttributeBytes(const common::OrderedMap& others) {
    std::size_t bytes = 0;
    for (const auto& [name, value] : others) bytes += name.size() + 4 + mostEscapedBytes(value.size());
    return bytes;
}

void appendCommandAttributes(DocumentText& out, const Attributes& attributes) {
    const std::size_t most = mostCommandAttributeBytes(attributes);
    if (most <= mostLineBytes) {
        out.endAt(putCommandAttributes(out.room(most), attributes));
        return;
    }
    attributes.forEachListed([&out](std::size_t rank, std::string_view value) {
        out += attributeStarts[rank];
        appendAttributeValue(out, value);
    });
    if (const common::OrderedMap* others = attributes.others()) {
        for (const auto& [name, value] : *others) {
            out += ' ';
            out += name;
            out += "=\"";
            appendAttributeValue(out, value);
        }
    }
}

void appendLongElementWithText(DocumentText& out, std::string_view lineStart, std::string_view name,
                               const Attributes* attributes, std::string_view text) {
    out += lineStart;
    out += '<';
    out += name;
    if (attributes) appendCommandAttributes(out, *attributes);
    if (text.empty()) {
        out += " />";
        return;
    }
    out += '>';
    appendEscapedText(out, text);
    out += "</";
    out += name;
    out += '>';
}

}  // namespace talebook
