#pragma once
// The cursor through which every forward handler reads one script line, the
// shared parameter readers with alias substitution, and the error of a line
// that cannot be converted. Values are read as plain text: the document's
// writer escapes them.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "import/nscr/token.h"
#include "import/nscr/alias_tables.h"
#include "sceneport/outcome.h"

namespace sceneport {

using nscr::Token;
using nscr::TokenType;

// A line that cannot be converted; the driver adds the line number and tokens.
// A handler that stops at a token it cannot take names it.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ConversionError(const std::string& message, const Token& rejected)
        : std::runtime_error(message), rejected_(RejectedToken{rejected.type, std::string(rejected.text)}) {}

    const std::optional<RejectedToken>& rejected() const { return rejected_; }

private:
    std::optional<RejectedToken> rejected_;
};

// Reads a line's tokens in order. A token is handed out by value: its text
// views the line, which outlives the stream.
class TokenStream {
public:
    TokenStream(const nscr::LineTokens& tokens, const nscr::Aliases& aliases)
        : tokens_(tokens), aliases_(aliases) {}

    bool hasNext() const { return position_ < tokens_.end(); }
    // Here, to be inlined: every token of a line is read through it.
    Token next() {
        // Handlers must never read past the line: that is a fault of the
        // line as far as the user is concerned, so it is reported like one.
        if (!hasNext()) throwLineEnd();
        const Token token = tokens_.at(position_);
        position_ += token.text.size();
        return token;
    }
    // The current token without stepping past it; hasNext must hold.
    Token peek() const { return tokens_.at(position_); }
    // The current token's type; at the line's end, no token's type, so that
    // a test for one type needs no test of the end before it.
    TokenType peekType() const { return tokens_.typeAt(position_); }
    // The parameter readers below are here, to be inlined: a statement's
    // every parameter is read through them.
    //
    // textAs of the current token and the kind; steps past the token either way.
    std::optional<std::string_view> nextText(TokenType kind) { return textAs(next(), kind); }
    void skipSpaces() {
        while (peekType() == TokenType::space) position_ = tokens_.endOf(position_);
    }
    // After skipping spaces: a token remains and it is not a comment.
    bool hasMore() {
        skipSpaces();
        return hasNext() && peekType() != TokenType::comment;
    }
    // hasMore and the current token is a parameter type.
    bool hasValue() { return hasMore() && nscr::isParameterType(peekType()); }
    // Skips spaces; if a "," follows, steps past it and spaces and answers
    // whether a parameter-type token remains; otherwise false.
    bool hasNextValue() {
        skipSpaces();
        // A "," is a token of its own, one byte long.
        if (peekType() != TokenType::otherChar || tokens_.line()[position_] != ',') return false;
        ++position_;
        skipSpaces();
        return hasNext() && nscr::isParameterType(peekType());
    }
    bool isKind(TokenType type) const { return peekType() == type; }
    TokenStream& mark() {
        mark_ = position_;
        return *this;
    }
    // Returns to the mark; ConversionError "Not Marked Yet!" without one.
    void reset() {
        if (!mark_) throwNotMarked();
        position_ = *mark_;
    }

    // The token text, or an alias value for a symbol asked for as number,
    // stringLiteral (quotes kept) or labelRef (unquoted); nothing otherwise.
    // A view of the line or of the alias tables: a handler reads it before
    // the tables change (a value is stored as a string of its own).
    std::optional<std::string_view> textAs(const Token& token, TokenType kind) const {
        if (token.type == kind) return token.text;
        if (token.type != TokenType::symbol) return std::nullopt;
        return aliasText(token.text, kind);
    }

    const nscr::Aliases& aliases() const { return aliases_; }
    // Where the current token starts in the line.
    std::size_t position() const { return position_; }
    // The line's text from the current token on.
    std::string_view rest() const { return tokens_.line().substr(position_); }

private:
    [[noreturn]] static void throwLineEnd();
    [[noreturn]] static void throwNotMarked();
    // textAs of a symbol: the alias value it names.
    std::optional<std::string_view> aliasText(std::string_view name, TokenType kind) const;

    const nscr::LineTokens& tokens_;
    const nscr::Aliases& aliases_;
    std::size_t position_ = 0;
    std::optional<std::size_t> mark_;
};

// One parameter to read: the kind asked for and where its text goes (a view,
// as textAs gives it).
struct Param {
    TokenType kind;
    std::string_view* out;
};

// Reads one parameter at the current position into `param`; false when its
// token is not of the kind asked for (nor an alias of it). The caller has
// already checked that a parameter-type token stands there.
inline bool readParam(TokenStream& stream, const Param& param) {
    const std::optional<std::string_view> text = stream.nextText(param.kind);
    if (!text) return false;
    *param.out = *text;
    return true;
}

// Reads comma-separated parameters; false at the first one that is missing or
// of the wrong kind (earlier outputs keep their texts). Here, to be inlined
// where the list is known: a statement's parameters are read in a row, with
// no loop over a list.
inline bool readParams(TokenStream& stream, std::initializer_list<Param> params) {
    bool first = true;
    for (const Param& param : params) {
        const bool present = first ? stream.hasValue() : stream.hasNextValue();
        first = false;
        if (!present || !readParam(stream, param)) return false;
    }
    return true;
}

// Reads one parameter of the first kind, then every further ","-separated one
// of the second kind; true when no read failed and the list is not empty.
bool readParamList(TokenStream& stream, Param first, TokenType restKind,
                   std::vector<std::string_view>& rest);

}  // namespace sceneport
