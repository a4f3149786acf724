#include "sceneport/token_stream.h"

#include "import/nscr/quoting.h"
#include "import/nscr/token.h"
#include "sceneport/refusal_messages.h"

namespace sceneport {

namespace {

// Reads one parameter at the current position into `param`; the caller has
// already checked that a parameter-type token stands there.
bool readOne(TokenStream& stream, const Param& param) {
    const std::optional<std::string_view> text = stream.nextText(param.kind);
    if (!text) return false;
    *param.out = *text;
    return true;
}

}  // namespace

void TokenStream::throwLineEnd() { throw ConversionError(refusal::unexpectedLineEnd); }

TokenStream& TokenStream::mark() {
    mark_ = position_;
    return *this;
}

void TokenStream::reset() {
    if (!mark_) throw ConversionError("Not Marked Yet!");
    position_ = *mark_;
}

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
        if (!value.empty()) return nscr::unquoted(value);
        break;
    default:
        return std::nullopt;
    }
    if (value.empty()) return std::nullopt;
    return value;
}

bool readParams(TokenStream& stream, std::initializer_list<Param> params) {
    bool first = true;
    for (const Param& param : params) {
        bool present = first ? stream.hasValue() : stream.hasNextValue();
        first = false;
        if (!present || !readOne(stream, param)) return false;
    }
    return true;
}

bool readParamList(TokenStream& stream, Param first, TokenType restKind,
                   std::vector<std::string_view>& rest) {
    if (!stream.hasValue() || !readOne(stream, first)) return false;
    while (stream.hasNextValue()) {
        const std::optional<std::string_view> text = stream.nextText(restKind);
        if (!text) return false;
        rest.push_back(*text);
    }
    return !rest.empty();
}

}  // namespace sceneport
