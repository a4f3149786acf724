#include "import/nscr/token.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "common/byte_runs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nscr {
namespace {

// Byte classes are ASCII only: every byte of a multi-byte character is
// 0x80 or above and so never a letter, digit or punctuation.
constexpr bool isHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool isWordStart(char c) { return isLetter(c) || c == '_'; }
constexpr bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Words are read byte by byte, most of a line's bytes in commands: whether a
// byte continues one is looked up rather than tested range by range.
constexpr std::array<bool, 256> wordChars = [] {
    std::array<bool, 256> table{};
    for (unsigned b = 0; b < table.size(); ++b) {
        const char c = static_cast<char>(b);
        table[b] = isWordStart(c) || isDigit(c);
    }
    return table;
}();
bool isWordChar(char c) { return wordChars[static_cast<unsigned char>(c)]; }

// What a token that starts with the byte is, as far as the byte tells. The
// tokenizer's switch is over this, one table of jumps for every byte, where a
// switch over the byte itself left words, numbers and text (which start
// most tokens) to tests of ranges after its table.
enum class Lead : unsigned char {
    letter,
    digit,
    high,
    blank,
    textModeMark,  // a backquote, caret or ">", which may start half-width text
    semicolon,
    quote,
    asterisk,
    percent,
    dollar,
    question,
    hash,
    exclamation,
    leftParen,
    leftBracket,
    lessThan,
    slash,
    underscore,
    // Bytes that are a token of their own, whatever follows.
    rightParen,
    rightBracket,
    textCtrl,
    operator_,
    otherChar,
};

constexpr Lead leadOf(char c) {
    if (isLetter(c)) return Lead::letter;
    if (isDigit(c)) return Lead::digit;
    if (isHigh(c)) return Lead::high;
    switch (c) {
    case ' ':
    case '\t':
        return Lead::blank;
    case '`':
    case '^':
    case '>':
        return Lead::textModeMark;
    case ';':
        return Lead::semicolon;
    case '"':
        return Lead::quote;
    case '*':
        return Lead::asterisk;
    case '%':
        return Lead::percent;
    case '$':
        return Lead::dollar;
    case '?':
        return Lead::question;
    case '#':
        return Lead::hash;
    case '!':
        return Lead::exclamation;
    case '(':
        return Lead::leftParen;
    case '[':
        return Lead::leftBracket;
    case '<':
        return Lead::lessThan;
    case '/':
        return Lead::slash;
    case '_':
        return Lead::underscore;
    case ')':
        return Lead::rightParen;
    case ']':
        return Lead::rightBracket;
    case '@':
    case '\\':
        return Lead::textCtrl;
    case '&':
    case '+':
    case '-':
    case ':':
    case '=':
        return Lead::operator_;
    default:
        return Lead::otherChar;
    }
}

constexpr std::array<Lead, 256> leads = [] {
    std::array<Lead, 256> table{};
    for (unsigned b = 0; b < table.size(); ++b) table[b] = leadOf(static_cast<char>(b));
    return table;
}();

// Where the tokens go: the code bytes of LineTokens.
class CodeOutput {
public:
    explicit CodeOutput(unsigned char* codes) : codes_(codes) {}
    void add(std::string_view, std::size_t begin, std::size_t, TokenType type) {
        codes_[begin] = static_cast<unsigned char>(static_cast<int>(type) + 1);
    }

private:
    unsigned char* codes_;
};

// Cuts one line. Each reader takes the position of the token's first byte and
// returns the position just past its last byte; no reader runs past the line.
//
// The ruby and markup look-aheads scan only over bytes of 0x80 and above that
// follow an ASCII "(" or "<", and stop at the next ASCII byte. No other
// look-ahead can start inside such a stretch, so however the line is built,
// each byte is looked at a bounded number of times.
template <class Output>
class LineTokenizer {
public:
    LineTokenizer(std::string_view line, Output output) : line_(line), output_(output) {}

    void run() {
        std::size_t pos = 0;
        // Most lines start with the name of a command or with text, read
        // here without the look-up of what their first byte starts.
        if (!line_.empty() && isLetter(at(0))) pos = emit(0, wordEnd(0), TokenType::symbol);
        else if (!line_.empty() && isHigh(at(0))) pos = emit(0, highRunEnd(0), TokenType::textRun);
        while (pos < line_.size()) pos = step(pos);
    }

private:
    std::size_t size() const { return line_.size(); }
    bool isLast(std::size_t pos) const { return pos + 1 == size(); }
    char at(std::size_t pos) const { return line_[pos]; }

    bool atHead() const { return atHead_; }

    std::size_t emit(std::size_t begin, std::size_t end, TokenType type) {
        output_.add(line_, begin, end, type);
        // Leading blanks do not take a line's head away (and are one token).
        atHead_ = atHead_ && type == TokenType::space;
        afterMessageText_ |= type == TokenType::textRun || type == TokenType::ruby;
        return end;
    }

    template <typename Pred>
    std::size_t skipWhile(std::size_t pos, Pred pred) const {
        while (pos < size() && pred(at(pos))) ++pos;
        return pos;
    }

    // The current byte whatever it is, then word characters.
    std::size_t wordEnd(std::size_t pos) const { return skipWhile(pos + 1, isWordChar); }
    std::size_t digitRunEnd(std::size_t pos) const { return skipWhile(pos + 1, isDigit); }
    // Text is mostly long runs of such bytes: they are passed over sixteen
    // at a time where SSE2 is there, and the last few eight at a time.
    std::size_t highRunEnd(std::size_t pos) const {
#if defined(__SSE2__)
        for (; pos + 16 <= size(); pos += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line_.data() + pos));
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
            if (high != 0xFFFF) return pos + static_cast<std::size_t>(std::countr_one(high));
        }
#endif
        return common::highByteRunEnd(line_, pos);
    }

    // The first '"' from `pos`, or the line's size.
    std::size_t quoteFrom(std::size_t pos) const { return common::findByteBefore(line_, pos, size(), '"'); }

    std::size_t bracketedEnd(std::size_t pos, char open, char close) const {
        for (std::size_t i = pos + 1; i < size(); ++i) {
            if (at(i) == close) return i + 1;
            if (at(i) == open) throw TokenizeError("invalid markup nest");
        }
        return size();
    }

    // A line whose first mark is a backquote (or a caret, its form in scripts
    // read as UTF-8) is message text in half-width characters up to the next
    // such mark or the line's end; a further mark starts it again. Inside it
    // only the text controls keep their meaning. A first ">" starts such
    // text for the whole line.
    static bool isTextModeMark(char c) { return c == '`' || c == '^'; }

    std::size_t textModeMark(std::size_t pos) {
        halfWidthText_ = !halfWidthText_;
        // Blanks that end the line go with the mark, so that the text before
        // the mark still ends the line.
        const std::size_t end = blanksEnd(pos + 1);
        return emit(pos, end == size() ? end : pos + 1, TokenType::textMode);
    }

    std::size_t blanksEnd(std::size_t pos) const {
        return skipWhile(pos, [](char b) { return b == ' ' || b == '\t'; });
    }

    // The length of the text control at `pos` inside half-width text, or 0:
    // "!w", "!d", "!s" with their milliseconds (the digits end where a non-digit
    // follows, as in "F!d1A"), or "!w", "!d", "!s", "!sd" not followed by a
    // letter or digit; any other "!" is a mark of the text.
    std::size_t halfWidthControlLength(std::size_t pos) const {
        if (pos + 1 >= size()) return 0;
        const char kind = at(pos + 1);
        if (kind != 'w' && kind != 'd' && kind != 's') return 0;
        std::size_t end = pos + 2;
        if (end < size() && isDigit(at(end))) return skipWhile(end, isDigit) - pos;
        if (kind == 's' && end < size() && at(end) == 'd') ++end;
        if (end < size() && isWordChar(at(end))) return 0;
        return end - pos;
    }

    bool isHalfWidthColor(std::size_t pos) const {
        return pos + 7 <= size() && skipWhile(pos + 1, isHexDigit) >= pos + 7;
    }

    // What stops a run of half-width text at `pos`: 0 when the byte is text.
    std::size_t halfWidthStop(std::size_t pos) {
        const char c = at(pos);
        if (isTextModeMark(c) && c == mark_) return textModeMark(pos);
        if (c == '@' || c == '\\' || (c == '/' && isLast(pos))) return emit(pos, pos + 1, TokenType::textCtrl);
        if (c == '!') {
            if (const std::size_t length = halfWidthControlLength(pos))
                return emit(pos, pos + length, TokenType::textCtrl);
        }
        if (c == '#' && isHalfWidthColor(pos)) return emit(pos, pos + 7, TokenType::color);
        if ((c == ' ' || c == '\t') && blanksEnd(pos) == size()) return emit(pos, size(), TokenType::space);
        return 0;
    }

    // Half-width text from `pos`, which a mark began, up to the next mark
    // or the line's end; where it ends. Its tokens are read here, so that
    // the tokens of other text need not be asked which text they are in.
    std::size_t halfWidthRun(std::size_t pos) {
        while (halfWidthText_ && pos < size()) pos = halfWidthStep(pos);
        return pos;
    }

    std::size_t halfWidthStep(std::size_t pos) {
        if (const std::size_t end = halfWidthStop(pos)) return end;
        std::size_t end = pos + 1;
        while (end < size() && !isHalfWidthStop(end)) ++end;
        return emit(pos, end, TokenType::textRun);
    }

    bool isHalfWidthStop(std::size_t pos) const {
        const char c = at(pos);
        switch (c) {
        case '@':
        case '\\':
            return true;
        case '/':
            return isLast(pos);
        case '!':
            return halfWidthControlLength(pos) != 0;
        case '#':
            return isHalfWidthColor(pos);
        case ' ':
        case '\t':
            return blanksEnd(pos) == size();
        default:
            return c == mark_ && isTextModeMark(c);
        }
    }

    std::size_t step(std::size_t pos) {
        const char c = at(pos);
        // Each case returns the token of its byte, or breaks for a byte of
        // its kind that is a mark of the text after all.
        switch (leads[static_cast<unsigned char>(c)]) {
        case Lead::letter:
            return emit(pos, wordEnd(pos), TokenType::symbol);
        case Lead::digit:
            return emit(pos, digitRunEnd(pos), TokenType::number);
        case Lead::high:
            return emit(pos, highRunEnd(pos), TokenType::textRun);
        case Lead::blank:
            return emit(pos, blanksEnd(pos + 1), TokenType::space);
        case Lead::textModeMark:
            if (opensHalfWidthText(c, pos)) {
                mark_ = c;
                return halfWidthRun(textModeMark(pos));
            }
            break;
        case Lead::semicolon:
            return emit(pos, size(), TokenType::comment);
        case Lead::quote: {
            const std::size_t close = quoteFrom(pos + 1);
            return emit(pos, close < size() ? close + 1 : size(), TokenType::stringLiteral);
        }
        case Lead::asterisk:
            return label(pos);
        case Lead::percent:
            return variable(pos, TokenType::numVar);
        case Lead::dollar:
            return variable(pos, TokenType::strVar);
        case Lead::question:
            return variable(pos, TokenType::arrayVar);
        case Lead::hash:
            return color(pos);
        case Lead::exclamation:
            return exclamation(pos);
        case Lead::leftParen:
            return parenthesis(pos);
        case Lead::leftBracket:
            if (atHead()) return headNameEnd_ = emit(pos, bracketedEnd(pos, '[', ']'), TokenType::bracketText);
            return emit(pos, pos + 1, TokenType::leftBracket);
        case Lead::lessThan:
            if (const std::size_t end = markupEnd(pos)) return emit(pos, end, TokenType::markup);
            return emit(pos, pos + 1, TokenType::operator_);
        case Lead::slash:
            return emit(pos, pos + 1, isLast(pos) ? TokenType::textCtrl : TokenType::operator_);
        case Lead::underscore:
            if (isLast(pos) || !isWordChar(at(pos + 1)))
                return emit(pos, pos + 1, TokenType::textCtrl);
            return emit(pos, wordEnd(pos), TokenType::symbol);
        case Lead::rightParen:
            return emit(pos, pos + 1, TokenType::rightParen);
        case Lead::rightBracket:
            return emit(pos, pos + 1, TokenType::rightBracket);
        case Lead::textCtrl:
            return emit(pos, pos + 1, TokenType::textCtrl);
        case Lead::operator_:
            return emit(pos, pos + 1, TokenType::operator_);
        case Lead::otherChar:
            break;
        }
        return emit(pos, pos + 1, TokenType::otherChar);
    }

    // Whether the mark `c` at `pos` starts half-width text. A line whose
    // first mark is ">" is half-width text to its end (the engines that read
    // English scripts write text lines so); a later ">" is a mark of the
    // text.
    bool opensHalfWidthText(char c, std::size_t pos) const {
        if (c == '>') return mark_ == 0 && atHead();
        return c == mark_ || (mark_ == 0 && (atHead() || pos == headNameEnd_));
    }

    std::size_t label(std::size_t pos) {
        const bool head = atHead();
        if (isLast(pos)) return emit(pos, pos + 1, head ? TokenType::label : TokenType::labelRef);
        if (!isWordStart(at(pos + 1))) return emit(pos, pos + 1, TokenType::operator_);
        const std::size_t end = wordEnd(pos + 1);
        if (!head) return emit(pos, end, TokenType::labelRef);
        const std::string_view name = line_.substr(pos + 1, end - pos - 1);
        const bool reserved = name == "start" || name == "define" || name == "customsel";
        return emit(pos, end, reserved ? TokenType::reservedLabel : TokenType::label);
    }

    static bool isSecondSigil(char sigil, char next) {
        if (sigil == '?') return next == '%';
        return next == '%' || next == '?';
    }

    std::size_t variable(std::size_t pos, TokenType type) {
        if (isLast(pos) || (at(pos + 1) == '%' && isLast(pos + 1)))
            throw TokenizeError("input symbol or number to line bottom");
        std::size_t name = pos + 1;
        if (isSecondSigil(at(pos), at(name))) {
            if (isLast(name)) throw TokenizeError("input symbol or number");
            ++name;
        }
        if (isWordStart(at(name))) return emit(pos, wordEnd(name), type);
        if (isDigit(at(name))) return emit(pos, digitRunEnd(name), type);
        throw TokenizeError("input symbol or number");
    }

    // After message text, a "#" that starts no colour is a mark of the text
    // ("courtroom #1" in a translated line), read as the other half-width
    // text of a Japanese line is.
    std::size_t color(std::size_t pos) {
        const std::size_t end = skipWhile(pos + 1, isHexDigit);
        if (end - pos == 7) return emit(pos, end, TokenType::color);
        if (afterMessageText_) return emit(pos, pos + 1, TokenType::otherChar);
        throw TokenizeError("the format of color is #[0-9a-fA-F]{6}");
    }

    // A "!" that starts no text control is a mark of the text ("FAIL!!!",
    // "!?") wherever the line has begun: the engine shows it. A line that
    // starts with one keeps the strict reading.
    std::size_t exclamation(std::size_t pos) {
        if (isLast(pos)) {
            if (!atHead()) return emit(pos, pos + 1, TokenType::otherChar);
            throw TokenizeError("input 'd', 's', 'sd', 'w' to line bottom");
        }
        if (at(pos + 1) == '=') return emit(pos, pos + 2, TokenType::operator_);
        const std::size_t end = wordEnd(pos + 1);
        const std::string_view text = line_.substr(pos, end - pos);
        if (text == "!d" || text == "!s" || text == "!w" || text == "!sd" || isTimedControl(text))
            return emit(pos, end, TokenType::textCtrl);
        if (!atHead()) return emit(pos, pos + 1, TokenType::otherChar);
        throw TokenizeError("input 'd', 's', 'sd', 'w' follow '!'");
    }

    // "!w500", "!d500" (a wait, the second one skippable) and "!s60" (the
    // text speed) carry their milliseconds as digits right after the letter.
    static bool isTimedControl(std::string_view text) {
        if (text.size() < 3 || (text[1] != 'w' && text[1] != 'd' && text[1] != 's')) return false;
        for (const char c : text.substr(2))
            if (!isDigit(c)) return false;
        return true;
    }

    std::size_t parenthesis(std::size_t pos) {
        if (isLast(pos)) throw TokenizeError("not found ')'.");
        if (const std::size_t end = rubyEnd(pos)) return emit(pos, end, TokenType::ruby);
        return emit(pos, pos + 1, TokenType::leftParen);
    }

    // "(", non-ASCII base text, "/", non-ASCII reading (maybe empty), ")":
    // the offset past its ")", or 0 when no ruby starts at `pos`.
    std::size_t rubyEnd(std::size_t pos) const {
        const char first = at(pos + 1);
        if (isLetter(first) || isDigit(first) || first == '%' || first == '?') return 0;
        if (!isHigh(first))
            throw TokenizeError(std::string("unexpected character '") + first +
                                "' just after '('.");
        const std::size_t slash = highRunEnd(pos + 1);
        if (slash == size() || at(slash) != '/') throw TokenizeError("bad ruby format");
        const std::size_t close = highRunEnd(slash + 1);
        return close < size() && at(close) == ')' ? close + 1 : 0;
    }

    // "<", digits, non-ASCII bytes, ">": the offset past its ">", or 0 when
    // no markup starts at `pos`.
    std::size_t markupEnd(std::size_t pos) const {
        const std::size_t end = highRunEnd(skipWhile(pos + 1, isDigit));
        return end < size() && at(end) == '>' ? end + 1 : 0;
    }

    std::string_view line_;
    Output output_;
    // Only blanks stand before the position on the line: its head is still
    // to come.
    bool atHead_ = true;
    // The mark that began the line's half-width text, 0 on other lines.
    char mark_ = 0;
    bool halfWidthText_ = false;
    // A text run or a ruby stands before the position on the line.
    bool afterMessageText_ = false;
    // Where a text in square brackets at the head of the line (the speaker's
    // name) ends: a backquote there starts half-width text as at the head.
    std::size_t headNameEnd_ = std::string_view::npos;
};

}  // namespace

std::vector<TokenList> tokenize(const std::vector<std::string_view>& lines) {
    std::vector<TokenList> result;
    result.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        try {
            result.push_back(tokenizeLine(lines[i]));
        } catch (const TokenizeError& error) {
            throw TokenizeError(std::to_string(i) + ": " + error.what());
        }
    }
    return result;
}

TokenList tokenizeLine(std::string_view line) {
    TokenList tokens;
    tokenizeLine(line, tokens);
    return tokens;
}

void tokenizeLine(std::string_view line, TokenList& tokens) {
    tokens.clear();
    const LineTokens compact(line);
    for (std::size_t begin = 0; begin < compact.end(); begin = compact.endOf(begin)) tokens.push_back(compact.at(begin));
}

void LineTokens::makeRoom(std::size_t lineSize) {
    // The room of a long line is given back once the lines are short again,
    // so that it is not held while the long line's commands are written.
    if (room_ > keptBytes && room_ / 4 > lineSize) {
        codes_.reset();
        room_ = 0;
    }
    // The storage only grows here; the codes before need not be kept, so
    // the old storage is given back before the new is taken.
    const std::size_t codes = std::max(lineSize + sizeof(std::uint64_t), shortLineCodes);
    if (room_ < codes) {
        codes_.reset();
        room_ = 0;
        codes_ = std::make_unique_for_overwrite<unsigned char[]>(codes);
        room_ = codes;
    }
}

void LineTokens::tokenize(std::string_view line) {
    line_ = {};
    unsigned char* const codes = clearedCodes(line.size());
    codes[line.size()] = endMark;
    try {
        LineTokenizer<CodeOutput>(line, CodeOutput(codes)).run();
    } catch (const TokenizeError&) {
        // The tokens are empty: the end mark stands at their end.
        codes[0] = endMark;
        throw;
    }
    line_ = line;
}

void dumpToken(std::ostream& out, const Token& token) {
    out << static_cast<int>(token.type) << ":(" << token.text.size() << "):" << token.text;
}

}  // namespace nscr
