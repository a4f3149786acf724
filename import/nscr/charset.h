#pragma once
// Conversion between the script code page (Shift_JIS as extended by code page
// 932) and the UTF-8 text that the rest of the program works in.
//
// Neither direction fails on bad input: an invalid byte sequence decodes to
// U+FFFD and a character the code page lacks (or a byte that is no UTF-8)
// encodes to the full-width "？" (0x81 0x48): a half-width "?" in a script's
// text is the start of an array to the engine, which stops. Both treat their
// input as zero-terminated (a NUL byte ends it), and pure ASCII passes through
// unchanged without calling the converter.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace nscr {

// Whether both directions give the text as it stands: ASCII with no NUL,
// which would end it. Most lines of a document's commands are; a caller
// with a destination of its own copies such a text there itself.
bool passesUnchanged(std::string_view text);

std::string fromShiftJis(std::string_view bytes);
std::string toShiftJis(std::string_view utf8);

// Script text that is UTF-8 already (a UTF-8 script), appended to `out` up to
// its first NUL as the decoding of Shift_JIS would give it: every byte that
// is not part of a well-formed character becomes U+FFFD, so that what follows
// holds only well-formed text whatever the script's character set.
void appendWellFormedUtf8(std::string& out, std::string_view text);
// The same written at `out`, which has room for
// CharsetConverter::roomFor(text.size()) bytes; returns how many it wrote.
std::size_t writeWellFormedUtf8(char* out, std::string_view text);

// One direction of the conversion, kept for many calls: a run that converts
// piece by piece (line by line, or a long text in chunks) opens the system
// converter once, and only when a piece is not pure ASCII. Each call appends
// what fromShiftJis / toShiftJis give for its piece, so the pieces of a text
// cut at character boundaries (after a line end, say) convert to the bytes
// of the whole text.
//
// Calling the system converter costs a good deal per call and per character,
// so once a converter has converted a long text it learns the system
// converter's result for every character of the code page (a few milliseconds)
// and converts through that table: the same bytes, several times faster.
class CharsetConverter {
public:
    enum class Direction { fromShiftJis, toShiftJis };
    explicit CharsetConverter(Direction direction);
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    // Appends the conversion of the text up to its first NUL to `out`.
    void append(std::string& out, std::string_view text);

    // Conversion into storage of the caller's: the most bytes the conversion
    // of `bytes` bytes writes (at most three per byte: decoding a half-width
    // katakana or writing a bad byte's replacement), with room to spare for
    // the tables' word writes.
    static constexpr std::size_t roomFor(std::size_t bytes) { return 3 * bytes + 16; }
    // Writes what append would append at `out`, which has room for
    // roomFor(text.size()) bytes, and returns how many it wrote. Storage
    // that is only written need not be cleared first, as a string's room is
    // when it grows: decoding writes straight there.
    std::size_t appendAt(char* out, std::string_view text);

    // Encoding: how many characters the code page lacks (and bytes that are
    // no UTF-8) the converter has written as the default character so far.
    // Always 0 when decoding.
    std::size_t defaultedCharacters() const;

    // The conversion of every character the system converter maps one by one,
    // learnt from it; a converter that has converted enough text uses it.
    class Table;

private:
    void* handle();

    Direction direction_;
    void* handle_ = nullptr;  // the system converter, opened on first use
    std::size_t unlearntBytes_ = 0;
    bool learnt_ = false;
    std::unique_ptr<Table> table_;  // null until learnt, or when it cannot be
    std::size_t defaulted_ = 0;     // by the system converter's calls
};

}  // namespace nscr
