// One script line through the tokenizer in the form the conversion reads
// (LineTokens): either tokens that cover the line exactly, each of a type the
// tokenizer makes and shaped as its type says, or a tokenizer error that
// leaves no tokens. Tokens made into storage that held a longer line are the
// same as fresh ones, and the list form shows the same tokens.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "import/nscr/token.h"

namespace {

using nscr::TokenType;

void check(bool condition) {
    if (!condition) std::abort();
}

bool isKnownType(TokenType type) {
    const int value = static_cast<int>(type);
    return value >= 0 && value <= static_cast<int>(TokenType::textMode) && (value < 10 || value > 12);
}

bool allOf(std::string_view text, bool (*pred)(char)) {
    for (const char c : text)
        if (!pred(c)) return false;
    return true;
}

// What the text of a token of each type looks like, as far as its type
// alone tells.
void checkShape(const nscr::Token& token, bool last) {
    const std::string_view text = token.text;
    const char first = text.front();
    switch (token.type) {
    case TokenType::comment: check(first == ';' && last); break;
    case TokenType::stringLiteral: check(first == '"'); break;
    case TokenType::label:
    case TokenType::reservedLabel:
    case TokenType::labelRef: check(first == '*'); break;
    case TokenType::numVar: check(first == '%' && text.size() >= 2); break;
    case TokenType::strVar: check(first == '$' && text.size() >= 2); break;
    case TokenType::arrayVar: check(first == '?' && text.size() >= 2); break;
    case TokenType::color: check(first == '#' && text.size() == 7); break;
    case TokenType::number: check(allOf(text, [](char c) { return c >= '0' && c <= '9'; })); break;
    case TokenType::space: check(allOf(text, [](char c) { return c == ' ' || c == '\t'; })); break;
    case TokenType::ruby: check(first == '(' && text.back() == ')' && text.find('/') != std::string_view::npos); break;
    case TokenType::markup: check(first == '<'); break;
    case TokenType::bracketText: check(first == '['); break;
    case TokenType::leftParen: check(text == "("); break;
    case TokenType::rightParen: check(text == ")"); break;
    case TokenType::leftBracket: check(text == "["); break;
    case TokenType::rightBracket: check(text == "]"); break;
    case TokenType::textMode: check(first == '`' || first == '^' || first == '>'); break;
    default: break;
    }
}

// The tokens in order, checked to cover the line exactly.
std::vector<nscr::Token> walk(const nscr::LineTokens& tokens, std::string_view line) {
    check(tokens.line() == line && tokens.end() == line.size() && tokens.empty() == line.empty());
    std::vector<nscr::Token> result;
    std::string joined;
    for (std::size_t begin = 0; begin < tokens.end();) {
        const std::size_t end = tokens.endOf(begin);
        check(end > begin && end <= tokens.end());
        const nscr::Token token = tokens.at(begin);
        check(isKnownType(token.type) && token.text.size() == end - begin);
        checkShape(token, end == tokens.end());
        joined += token.text;
        result.push_back(token);
        begin = end;
    }
    check(joined == line);
    return result;
}

bool same(const std::vector<nscr::Token>& a, const std::vector<nscr::Token>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].text != b[i].text || a[i].type != b[i].type) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    // A line never holds a line end: the driver cuts there.
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    // Storage that held a longer line first, as when lines are read one after
    // the other.
    const std::string longer = line + "\x82\xa0(\x8a\xbf/\x82\xa9)%0 wait 1;x";
    nscr::LineTokens reused;
    try {
        reused.tokenize(longer);
    } catch (const nscr::TokenizeError&) {
        check(reused.empty());
    }
    nscr::LineTokens fresh;
    try {
        fresh.tokenize(line);
    } catch (const nscr::TokenizeError&) {
        check(fresh.empty());
        try {
            reused.tokenize(line);
        } catch (const nscr::TokenizeError&) {
            check(reused.empty());
            return 0;
        }
        std::abort();  // refused once, taken the other time
    }
    const std::vector<nscr::Token> tokens = walk(fresh, line);
    reused.tokenize(line);  // must not throw where the fresh one did not
    check(same(walk(reused, line), tokens));
    check(same(nscr::tokenizeLine(line), tokens));
    return 0;
}
