#include "sceneport/definition.h"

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
    std::string number, kind, duration;
    requireParams(readParams(stream, {{TokenType::number, &number},
                                      {TokenType::number, &kind},
                                      {TokenType::number, &duration}}));
    auto& entry = run.effectTable[number];
    entry.push_back(std::move(kind));
    entry.push_back(std::move(duration));
}

void handleNumalias(TokenStream& stream, ForwardRun& run) {
    std::string name, value;
    requireParams(readParams(stream, {{TokenType::symbol, &name}, {TokenType::number, &value}}));
    run.aliases.numAliases.set(nscr::toLowerAscii(name), std::move(value));
}

// A string alias, unless its name is one of the reserved names that carry
// the document's settings; those never become aliases.
void handleStralias(TokenStream& stream, ForwardRun& run, talebook::TalebookBuilder& builder) {
    std::string name, value;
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
        run.aliases.strAliases.set(lowered, std::move(value));
    }
}

void handleUnderline(TokenStream& stream, ForwardRun& run) {
    std::string value;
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
    return false;
}

void fillPositionTable(ForwardRun& run) {
    const std::int32_t underline = run.options.underline;
    const std::int32_t base = talebook::underlineRow(underline).firstPosition;
    for (int i = 0; i < 3; ++i) run.positionTable[static_cast<std::size_t>(i)] = std::to_string(base + i);
}

}  // namespace sceneport
