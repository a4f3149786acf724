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
// text are no content of the line. Inline, which the compiler would not do
// of itself: it is asked after every text run, and the call cost about as
// much as the asking.
[[gnu::always_inline]] inline bool endsLine(const TokenStream& stream) {
    TokenStream look = stream;
    while (look.isKind(TokenType::textMode)) look.next();
    return !look.hasNext() || look.isKind(TokenType::comment);
}

void appendBreak(ForwardRun& run, CommandList& result) { result.push_back(run.commands.make<talebook::Br>()); }

// After a text run: spaces before the end of the line still let it end there.
void breakAfterText(TokenStream& stream, ForwardRun& run, CommandList& result) {
    stream.skipSpaces();
    if (endsLine(stream)) appendBreak(run, result);
}

// After a ruby or a variable: a space already keeps the line open.
void breakAfterInline(const TokenStream& stream, ForwardRun& run, CommandList& result) {
    if (endsLine(stream)) appendBreak(run, result);
}

void appendTextCommand(std::string_view text, ForwardRun& run, CommandList& result) {
    result.push_back(makeText(run.commands, text));
}

// "(base/reading)": the tokenizer admits exactly one "/" between the parens.
void appendRuby(std::string_view text, ForwardRun& run, CommandList& result) {
    std::string_view inner = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view{};
    const auto slash = inner.find('/');
    std::string_view base = inner.substr(0, slash);
    std::string_view reading;
    if (slash != std::string_view::npos) {
        reading = inner.substr(slash + 1);
        reading = reading.substr(0, reading.find('/'));
    }
    result.push_back(makeRuby(run.commands, base, reading));
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A text run. Only half-width text has runs that start with blanks ("one.@ Two"):
// a text command drops its leading blanks, so they go to the end of the text
// just before on the line, where the reader sees them between the two.
void appendText(std::string_view text, ForwardRun& run, CommandList& result) {
    std::size_t blanks = 0;
    while (blanks < text.size() && isBlank(text[blanks])) ++blanks;
    if (blanks > 0 && !result.empty()) {
        if (const auto* previous = talebook::commandAs<talebook::Text>(*result.back())) {
            const std::string joined = previous->text() + std::string(text.substr(0, blanks));
            result.pop_back();
            appendTextCommand(joined, run, result);
            text.remove_prefix(blanks);
            blanks = 0;
        }
    }
    if (blanks == text.size()) return;  // nothing, or blanks that no text keeps
    // Made here, not through appendTextCommand: most texts are text runs,
    // and the call cost about a fifth of making one.
    result.push_back(makeText(run.commands, text));
}

std::string variablePlaceholder(std::string_view token, const nscr::Aliases& aliases) {
    std::string placeholder = "#{";
    variableName(token, aliases).appendTo(placeholder);
    placeholder += '}';
    return placeholder;
}

}  // namespace

void convertMessageToken(const Token& token, TokenStream& stream, ForwardRun& run, CommandList& result) {
    switch (token.type) {
    case TokenType::textRun:
        appendText(token.text, run, result);
        breakAfterText(stream, run, result);
        break;
    case TokenType::ruby:
        appendRuby(token.text, run, result);
        breakAfterInline(stream, run, result);
        break;
    case TokenType::numVar:
    case TokenType::strVar:
        appendTextCommand(variablePlaceholder(token.text, run.aliases), run, result);
        breakAfterInline(stream, run, result);
        break;
    case TokenType::comment:
        if (!run.options.nonop) {
            auto nop = run.commands.make<talebook::TBNop>();
            nop->setText(token.text.substr(1));
            result.push_back(std::move(nop));
        }
        break;
    case TokenType::label: {
        auto br = run.commands.make<talebook::Br>();
        br->attributes.set("id", token.text.substr(1));
        result.push_back(std::move(br));
        break;
    }
    default:
        break;
    }
}

}  // namespace sceneport
