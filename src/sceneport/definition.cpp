#include "sceneport/definition.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/numbers.h"
#include "import/nscr/quoting.h"
#include "sceneport/refusal_messages.h"
#include "talebook/correspondences.h"

namespace sceneport {
namespace {

using refusal::badParameters;
constexpr std::string_view bodyHeadingPrefix = "tb_body_";

// Reserved alias names that become attributes of the contents division.
bool isContentsAttributeName(std::string_view name) {
    return name == "tb_curl" || name == "tb_support" || name == "tb_direction" ||
           name == "tb_text_rotation";
}

void requireParams(bool read) {
    if (!read) throw ConversionError(badParameters);
}

void handleEffect(TokenStream& stream, ForwardRun& run) {
    std::string_view number, kind, duration;
    requireParams(readParams(stream, {{TokenType::number, &number},
                                      {TokenType::number, &kind},
                                      {TokenType::number, &duration}}));
    auto& entry = run.effectTable[std::string(number)];
    entry.emplace_back(kind);
    entry.emplace_back(duration);
}

// The index of a number variable ("%3", or "%name" through a number alias);
// none for any other text.
std::optional<std::int32_t> numberVariable(std::string_view text, const ForwardRun& run) {
    if (!text.starts_with('%')) return std::nullopt;
    text.remove_prefix(1);
    std::string_view index = nscr::lookupNumAlias(run.aliases, text);
    if (index.empty()) index = text;
    return common::parseInt32(index);
}

// A number, or a number alias, as a value.
std::optional<std::int32_t> numberValue(TokenStream& stream) {
    std::string_view text;
    if (!readParams(stream, {{TokenType::number, &text}})) return std::nullopt;
    return common::parseInt32(text);
}

// The value a number variable holds in the definition section: what the
// section set it to, or 0, the value of every variable at the start.
std::optional<std::int32_t> definitionNumber(const ForwardRun& run, std::int32_t index) {
    const auto found = run.definitionNumbers.find(index);
    return found == run.definitionNumbers.end() ? std::optional<std::int32_t>(0) : found->second;
}

// "mov", "inc", "dec", "add" and "sub" of a number variable in the definition
// section, followed so that an alias can take a variable's value: scripts
// number their variables with "mov %0,150" and "numalias x,%0:inc %0". The
// section is followed line by line, as the engine runs it without jumps;
// anything else it gives a variable makes the value unknown. Never an error:
// these statements were left out before and stay so.
void followNumberStatement(std::string_view word, TokenStream& stream, ForwardRun& run) {
    if (word != "mov" && word != "inc" && word != "dec" && word != "add" && word != "sub") return;
    if (!stream.hasValue() || !stream.isKind(TokenType::numVar)) return;
    const std::optional<std::int32_t> index = numberVariable(stream.next().text, run);
    if (!index) return;
    std::optional<std::int32_t> value = definitionNumber(run, *index);
    std::optional<std::int32_t> operand = 1;
    if (word != "inc" && word != "dec") operand = stream.hasNextValue() ? numberValue(stream) : std::nullopt;
    const auto next = [](std::int64_t result) -> std::optional<std::int32_t> {
        if (result < INT32_MIN || result > INT32_MAX) return std::nullopt;
        return static_cast<std::int32_t>(result);
    };
    if (!operand) value = std::nullopt;
    else if (word == "mov") value = operand;
    else if (value && (word == "inc" || word == "add")) value = next(std::int64_t{*value} + *operand);
    else if (value) value = next(std::int64_t{*value} - *operand);
    run.definitionNumbers[*index] = value;
}

void handleNumalias(TokenStream& stream, ForwardRun& run) {
    std::string_view name, written;
    std::string value;
    stream.mark();
    if (readParams(stream, {{TokenType::symbol, &name}, {TokenType::number, &written}})) {
        value = written;
    } else {
        // The value of a number variable, as the section set it.
        stream.reset();
        std::string_view variable;
        requireParams(readParams(stream, {{TokenType::symbol, &name}, {TokenType::numVar, &variable}}));
        const std::optional<std::int32_t> index = numberVariable(variable, run);
        const std::optional<std::int32_t> number = index ? definitionNumber(run, *index) : std::nullopt;
        requireParams(number.has_value());
        value = std::to_string(*number);
    }
    run.aliases.numAliases.set(nscr::toLowerAscii(name), std::move(value));
}

// A string alias, unless its name is one of the reserved names that carry
// the document's settings; those never become aliases.
void handleStralias(TokenStream& stream, ForwardRun& run, talebook::TalebookBuilder& builder) {
    std::string_view name, value;
    requireParams(readParams(stream, {{TokenType::symbol, &name},
                                      {TokenType::stringLiteral, &value}}));
    const std::string lowered = nscr::toLowerAscii(name);
    if (lowered == "tb_head_title") {
        builder.setTitle(nscr::unquote(value));
    } else if (lowered == "tb_body_title") {
        builder.setCaption(nscr::unquote(value));
    } else if (isContentsAttributeName(lowered)) {
        builder.setContentsAttribute(lowered, nscr::unquote(value));
    } else if (lowered.starts_with(bodyHeadingPrefix)) {
        builder.addHeading(std::string_view(lowered).substr(bodyHeadingPrefix.size()),
                           nscr::unquote(value));
    } else {
        run.aliases.strAliases.set(lowered, std::string(value));
    }
}

void handleUnderline(TokenStream& stream, ForwardRun& run) {
    std::string_view value;
    requireParams(readParams(stream, {{TokenType::number, &value}}));
    run.options.underline = common::toInt32(value);
}

}  // namespace

bool isDefinitionWord(std::string_view word) {
    return word == "game" || word == "effect" || word == "numalias" || word == "stralias" || word == "underline";
}

bool handleDefinitionLine(TokenStream& stream, ForwardRun& run, talebook::TalebookBuilder& builder) {
    if (!stream.hasMore()) return false;
    const Token& first = stream.next();
    if (first.type != TokenType::symbol) return false;
    // Letter case matters: "GAME" does not end the section.
    const std::string_view word = first.text;
    if (word == "game") return true;
    if (word == "effect") handleEffect(stream, run);
    else if (word == "numalias") handleNumalias(stream, run);
    else if (word == "stralias") handleStralias(stream, run, builder);
    else if (word == "underline") handleUnderline(stream, run);
    else followNumberStatement(word, stream, run);
    // The later statements of the line: only what numbers variables.
    while (stream.hasNext()) {
        const Token& token = stream.next();
        if (token.type != TokenType::operator_ || token.text != ":") continue;
        if (stream.hasMore() && stream.isKind(TokenType::symbol)) followNumberStatement(stream.next().text, stream, run);
    }
    return false;
}

void fillPositionTable(ForwardRun& run) {
    const std::int32_t underline = run.options.underline;
    const std::int32_t base = talebook::underlineRow(underline).firstPosition;
    for (int i = 0; i < 3; ++i) run.positionTable[static_cast<std::size_t>(i)] = std::to_string(base + i);
}

}  // namespace sceneport
