/*
 * Converts the script commands that offer choices, ask for text or set a caption into document
 * commands. Choices are parsed by readChoices alone, which hands on each link as soon as it is
 * read; convertSelect gathers them into one block. Parameters that do not fit end in a
 * ConversionError. The caption is kept in the run's options, so that conversion also affects what
 * comes later.
 */
#include "sceneport/choices.h"

#include <memory>
#include <string>
#include <utility>

#include "import/nscr/quoting.h"

#include "sceneport/refusal_messages.h"
#include "sceneport/variables.h"

namespace sceneport {
namespace {

using refusal::badParameters;

// One choice: its text, then "," and the label it jumps to.
std::shared_ptr<talebook::A> readChoice(TokenStream& stream) {
    // The checks follow the order of the stream, so the message names the first part that is
    // missing: text, next parameter or label.
    const auto text = stream.nextText(TokenType::stringLiteral);
    if (!text) throw ConversionError("文字列がありません");
    if (!stream.hasNextValue()) throw ConversionError("次のパラメータが必要です");
    const auto label = stream.nextText(TokenType::labelRef);
    if (!label) throw ConversionError("ラベルがありません");
    return talebook::A::create(talebook::Attributes{{"href", labelHref(*label)}}, nscr::unquote(*text));
}

}  // namespace

talebook::CommandPtr convertSelect(TokenStream& stream, ForwardRun&) {
    auto nav = std::make_shared<talebook::Nav>();
    readChoices(stream, [&nav](std::shared_ptr<talebook::A> link) { nav->links.push_back(std::move(link)); });
    return nav;
}

// Values are taken in pairs and at least one is required. With three values the first link has
// already reached `add` when the second choice fails for want of a label, so `add` may have seen
// links of a block that is then refused.
void readChoices(TokenStream& stream, const std::function<void(std::shared_ptr<talebook::A>)>& add) {
    if (!stream.hasValue()) throw ConversionError("パラメータが必要です");
    do {
        add(readChoice(stream));
    } while (stream.hasNextValue());
}

talebook::CommandPtr convertInput(TokenStream& stream, ForwardRun& run) {
    std::string_view variable, title, placeholder, maxlength, unused;
    // The fifth parameter is listed so that it is read too, but its value goes nowhere.
    if (!readParams(stream, {{TokenType::strVar, &variable},
                             {TokenType::stringLiteral, &title},
                             {TokenType::stringLiteral, &placeholder},
                             {TokenType::number, &maxlength},
                             {TokenType::number, &unused}}))
        throw ConversionError(badParameters);
    return talebook::Input::create(talebook::Attributes{
        {"name", variableName(variable, run.aliases)},
        {"title", nscr::unquote(title)},
        {"placeholder", nscr::unquote(placeholder)},
        {"maxlength", std::string(maxlength)},
    });
}

talebook::CommandPtr convertCaption(TokenStream& stream, ForwardRun& run) {
    std::string_view literal;
    if (!readParams(stream, {{TokenType::stringLiteral, &literal}})) throw ConversionError(badParameters);
    // Heads every later choice block that follows no text line; the document's
    // own caption comes from the definition section and stays.
    run.options.caption = nscr::unquote(literal);
    // The option is already changed here, so nonop affects only what this command leaves in the
    // document.
    if (run.options.nonop) return std::make_shared<talebook::Blank>();
    return std::make_shared<talebook::TBNop>(run.options.caption);
}

}  // namespace sceneport
