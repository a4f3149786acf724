/*
 * Holds the out-of-line parts of the line cursor: its two throws, the alias lookup that textAs
 * falls back on for a symbol, and a list reader built on readParam and nextText.
 */
#include "sceneport/token_stream.h"

#include "import/nscr/quoting.h"
#include "import/nscr/token.h"
#include "sceneport/refusal_messages.h"

namespace sceneport {

void TokenStream::throwLineEnd() { throw ConversionError(refusal::unexpectedLineEnd); }

void TokenStream::throwNotMarked() { throw ConversionError("Not Marked Yet!"); }

std::optional<std::string_view> TokenStream::aliasText(std::string_view name, TokenType kind) const {
    // An empty lookup result means the name is not declared.
    std::string_view value;
    switch (kind) {
    case TokenType::number:
        value = nscr::lookupNumAlias(aliases_, name);
        break;
    case TokenType::stringLiteral:
        value = nscr::lookupStrAlias(aliases_, name);
        break;
    case TokenType::labelRef:
        value = nscr::lookupStrAlias(aliases_, name);
        // An undeclared name keeps its empty value and ends as nullopt below.
        if (!value.empty()) return nscr::unquoted(value);
        break;
    default:
        return std::nullopt;
    }
    if (value.empty()) return std::nullopt;
    return value;
}

bool readParamList(TokenStream& stream, Param first, TokenType restKind,
                   std::vector<std::string_view>& rest) {
    if (!stream.hasValue() || !readParam(stream, first)) return false;
    // A trailing "," ends the loop without failing: "1,2," still gives true, with that comma
    // stepped past.
    while (stream.hasNextValue()) {
        const std::optional<std::string_view> text = stream.nextText(restKind);
        if (!text) return false;
        rest.push_back(*text);
    }
    // `rest` is never cleared here, so it must come in empty for this test to mean that something
    // was read.
    return !rest.empty();
}

}  // namespace sceneport
