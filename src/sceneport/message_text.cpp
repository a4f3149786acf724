#include "sceneport/message_text.h"

#include <memory>
#include <string>
#include <string_view>

#include "sceneport/variables.h"

namespace sceneport {
namespace {

using talebook::CommandList;

// A line break belongs after message text that stands last on its line, or
// directly before the line's comment. The marks that start and end half-width
// text are no content of the line.
bool endsLine(const TokenStream& stream) {
    TokenStream look = stream;
    while (look.isKind(TokenType::textMode)) look.next();
    return !look.hasNext() || look.isKind(TokenType::comment);
}

void appendBreak(CommandList& result) {
    result.push_back(std::make_shared<talebook::Br>());
}

// After a text run: spaces before the end of the line still let it end there.
void breakAfterText(TokenStream& stream, CommandList& result) {
    stream.skipSpaces();
    if (endsLine(stream)) appendBreak(result);
}

// After a ruby or a variable: a space already keeps the line open.
void breakAfterInline(const TokenStream& stream, CommandList& result) {
    if (endsLine(stream)) appendBreak(result);
}

// "(base/reading)": the tokenizer admits exactly one "/" between the parens.
void appendRuby(std::string_view text, CommandList& result) {
    std::string_view inner = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view{};
    const auto slash = inner.find('/');
    std::string_view base = inner.substr(0, slash);
    std::string_view reading;
    if (slash != std::string_view::npos) {
        reading = inner.substr(slash + 1);
        reading = reading.substr(0, reading.find('/'));
    }
    result.push_back(talebook::Ruby::create(std::string(base), std::string(reading)));
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A text run. Only half-width text has runs that start with blanks ("one.@ Two"):
// a text command drops its leading blanks, so they go to the end of the text
// just before on the line, where the reader sees them between the two.
void appendText(std::string_view text, CommandList& result) {
    std::size_t blanks = 0;
    while (blanks < text.size() && isBlank(text[blanks])) ++blanks;
    if (blanks > 0 && !result.empty()) {
        if (const auto* previous = talebook::commandAs<talebook::Text>(*result.back())) {
            result.back() = std::make_shared<talebook::Text>(previous->text() + std::string(text.substr(0, blanks)));
            text.remove_prefix(blanks);
            blanks = 0;
        }
    }
    if (blanks == text.size()) return;  // nothing, or blanks that no text keeps
    result.push_back(std::make_shared<talebook::Text>(text));
}

std::string variablePlaceholder(std::string_view token, const nscr::Aliases& aliases) {
    return "#{" + variableName(token, aliases) + "}";
}

}  // namespace

void convertMessageToken(const Token& token, TokenStream& stream, const ForwardRun& run,
                         CommandList& result) {
    switch (token.type) {
    case TokenType::textRun:
        appendText(token.text, result);
        breakAfterText(stream, result);
        break;
    case TokenType::ruby:
        appendRuby(token.text, result);
        breakAfterInline(stream, result);
        break;
    case TokenType::numVar:
    case TokenType::strVar:
        result.push_back(std::make_shared<talebook::Text>(variablePlaceholder(token.text, run.aliases)));
        breakAfterInline(stream, result);
        break;
    case TokenType::comment:
        if (!run.options.nonop)
            result.push_back(std::make_shared<talebook::TBNop>(std::string(token.text.substr(1))));
        break;
    case TokenType::label:
        result.push_back(talebook::Br::create(talebook::Attributes{{"id", std::string(token.text.substr(1))}}));
        break;
    default:
        break;
    }
}

}  // namespace sceneport
