#pragma once
// Cuts NScripter script lines into typed tokens. The tokenizer classifies
// bytes only; it knows nothing about commands or documents.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nscr {

// The numeric values appear in diagnostic output and are part of the
// interface; 10, 11 and 12 are never produced.
enum class TokenType : int {
    textRun = 0,
    space = 1,
    comment = 2,
    stringLiteral = 3,
    reservedLabel = 4,
    label = 5,
    labelRef = 6,
    numVar = 7,
    strVar = 8,
    arrayVar = 9,
    color = 13,
    number = 14,
    symbol = 15,
    textCtrl = 16,  // "@", "\\", a final "/", a lone "_", "!w", "!d", "!s", "!sd", "!w500", "!d500", "!s60"
    operator_ = 17,
    ruby = 18,
    bracketText = 19,
    markup = 20,
    leftParen = 21,
    rightParen = 22,
    leftBracket = 23,
    rightBracket = 24,
    otherChar = 25,
    // A backquote or caret that starts or ends half-width message text on a
    // line whose first mark it is, or a ">" that starts it for the rest of
    // such a line; blanks that end the line belong to it.
    textMode = 26,
};

// One lexical item. The text is a view into the line it came from, so the
// line's text must outlive its tokens (the converters keep the whole decoded
// script alive for the run).
struct Token {
    std::string_view text;
    TokenType type = TokenType::textRun;
};

using TokenList = std::vector<Token>;

// Raised for a malformed construct in a line (the messages are fixed English
// texts such as "bad ruby format").
class TokenizeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The tokens of one line in compact form: a code byte for each byte of the
// line, zero inside a token and, at a token's first byte, one more than the
// token's type. A line of many one- or two-byte tokens takes as much room as
// its text, where a list of tokens would take many times more. A token is
// named by the offset of its first byte.
class LineTokens {
public:
    // The tokens of an empty line.
    LineTokens() : LineTokens(std::string_view()) {}
    explicit LineTokens(std::string_view line) { tokenize(line); }

    // Tokenizes `line`, which must outlive the tokens (the storage of the
    // line before serves again). On a TokenizeError the tokens are empty.
    void tokenize(std::string_view line);

    std::string_view line() const { return line_; }
    bool empty() const { return line_.empty(); }
    // The offset past the last token.
    std::size_t end() const { return line_.size(); }

    // The type of the token that starts at `begin`, an offset below end();
    // at end() itself, no token's type (that of the end mark's code).
    TokenType typeAt(std::size_t begin) const { return static_cast<TokenType>(codes_[begin] - 1); }
    // Where the token that starts at `begin` ends: the next token's start or
    // the line's end. Here, to be inlined: it is asked for every token read.
    std::size_t endOf(std::size_t begin) const {
        // Eight codes at a time, the first that is not zero found within its
        // word: a token of a few bytes takes one step, a long text run few.
        // No read passes the storage: a word is read from at most the end
        // mark's offset, and a word of zeros ends before the mark, so the
        // next word starts at most there too.
        std::size_t i = begin + 1;
        for (;;) {
            std::uint64_t word;
            std::memcpy(&word, codes_.get() + i, sizeof word);
            if (word != 0) {
                const int zeroBits =
                    std::endian::native == std::endian::little ? std::countr_zero(word) : std::countl_zero(word);
                return i + static_cast<std::size_t>(zeroBits) / 8;
            }
            i += sizeof word;
        }
    }
    // Made from the line's storage directly: `begin` is a token's start, so
    // the check substr makes would never fail.
    Token at(std::size_t begin) const {
        return Token{std::string_view(line_.data() + begin, endOf(begin) - begin), typeAt(begin)};
    }

private:
    // The code after the last byte's: the line's end is found as a token's
    // start is.
    static constexpr unsigned char endMark = 0xFF;
    // The codes end in the mark, and room for a word of eight codes read
    // from any offset before it (see endOf). The storage is never shorter
    // than this, which is the room of most lines.
    static constexpr std::size_t shortLineCodes = 64;
    // Storage larger than this is given back once the lines are short again.
    static constexpr std::size_t keptBytes = std::size_t{1} << 20;

    // The line's codes, all zero: the storage made ready for a line of
    // `lineSize` bytes, and the codes before cleared. Here, to be inlined:
    // it is asked for every line.
    unsigned char* clearedCodes(std::size_t lineSize) {
        const std::size_t codes = lineSize + sizeof(std::uint64_t);
        if (codes > room_ || room_ > keptBytes) makeRoom(lineSize);
        // Most lines are short, and their codes are cleared by a few stores
        // of a known size, which cost less than a call.
        if (codes <= shortLineCodes) std::memset(codes_.get(), 0, shortLineCodes);
        else std::memset(codes_.get(), 0, codes);
        return codes_.get();
    }
    // Room made for the codes of a line of `lineSize` bytes, and a long
    // line's room given back.
    void makeRoom(std::size_t lineSize);

    std::string_view line_;
    std::unique_ptr<unsigned char[]> codes_;
    std::size_t room_ = 0;  // the storage's size in codes
};

// Tokenizes every line; on the first failing line raises a TokenizeError whose
// message is that line's 0-based index, ": " and the line's error message.
std::vector<TokenList> tokenize(const std::vector<std::string_view>& lines);

// The tokens of one line as a list, made from its LineTokens (which is what
// the conversion reads): a view for tests and diagnostics. They cover the
// line without gaps: joining their texts gives the line back.
TokenList tokenizeLine(std::string_view line);
// The same into `tokens`, emptied first: a caller that tokenizes line after
// line reuses one list's storage.
void tokenizeLine(std::string_view line, TokenList& tokens);

// False for the types that cannot stand as a command parameter. Here, to be
// inlined: it is asked before every parameter read.
constexpr bool isParameterType(TokenType type) {
    constexpr auto bit = [](TokenType t) { return std::uint32_t{1} << static_cast<int>(t); };
    constexpr std::uint32_t none = bit(TokenType::textRun) | bit(TokenType::comment) | bit(TokenType::textCtrl) |
                                   bit(TokenType::ruby) | bit(TokenType::bracketText) | bit(TokenType::markup) |
                                   bit(TokenType::leftBracket) | bit(TokenType::rightBracket) |
                                   bit(TokenType::otherChar);
    return (none & bit(type)) == 0;
}

// Writes "%d:(%d):%.*s": type value, text length in bytes, text; no line end.
void dumpToken(std::ostream& out, const Token& token);

}  // namespace nscr
