#include "sceneport/message_text.h"

#include <memory>
#include <string>
#include <string_view>

#include "sceneport/variables.h"

namespace sceneport {
namespace {

using talebook::CommandList;

// A line break belongs after message text that stands last on its line, or
// directly before the line's comment.
bool endsLine(const TokenStream& stream) {
    return !stream.hasNext() || stream.isKind(TokenType::comment);
}

void appendBreak(CommandList& result) {
    result.push_back(std::make_shared<talebook::Br>());
}

// Rule A: a text run may be followed by spaces before the line ends.
void breakAfterText(TokenStream& stream, CommandList& result) {
    stream.skipSpaces();
    if (endsLine(stream)) appendBreak(result);
}

// Rule B: after a ruby or a variable, a space already keeps the line open.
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

std::string variablePlaceholder(std::string_view token, const nscr::Aliases& aliases) {
    return "#{" + variableName(token, aliases) + "}";
}

}  // namespace

void convertMessageToken(const Token& token, TokenStream& stream, const ForwardRun& run,
                         CommandList& result) {
    switch (token.type) {
    case TokenType::textRun:
        result.push_back(std::make_shared<talebook::Text>(token.text));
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
