/*
 * Turns choice, text-input and caption statements into talebook commands, reading tokens from the
 * stream and taking command objects from the run's pool. A choice block goes through the header's
 * readChoices, which checks once that a value is there and then builds one link per choice. A
 * caption also changes the run's options, so it affects later statements. Malformed parameters end
 * in a ConversionError.
 */
#include "sceneport/choices.h"

#include <memory>
#include <string>
#include <utility>

#include "import/nscr/quoting.h"

#include "sceneport/refusal_messages.h"
#include "sceneport/variables.h"

namespace sceneport {

using refusal::badParameters;

std::shared_ptr<talebook::A> readChoice(TokenStream& stream, ForwardRun& run) {
    const auto text = stream.nextText(TokenType::stringLiteral);
    if (!text) throw ConversionError("文字列がありません");
    // A text with nothing after it is refused here; one followed by something other than a label
    // gets the message below.
    if (!stream.hasNextValue()) throw ConversionError("次のパラメータが必要です");
    const auto label = stream.nextText(TokenType::labelRef);
    if (!label) throw ConversionError("ラベルがありません");
    // A reused link still has its old href and text, so both must be replaced.
    auto link = run.commands.reuse<talebook::A>();
    link->attributes.refill().set("href", hrefMark, hrefName(*label));
    link->setText(nscr::unquoted(*text));
    return link;
}

// Runs before the do-while in readChoices, whose body would otherwise report an empty statement as
// a missing text.
void requireChoice(TokenStream& stream) {
    if (!stream.hasValue()) throw ConversionError("パラメータが必要です");
}

talebook::CommandPtr convertSelect(TokenStream& stream, ForwardRun& run) {
    // Links are appended, so this needs the emptied Nav of make; reuse could bring back earlier
    // links.
    auto nav = run.commands.make<talebook::Nav>();
    readChoices(stream, run, [&nav](std::shared_ptr<talebook::A> link) { nav->links.push_back(std::move(link)); });
    return nav;
}

talebook::CommandPtr convertInput(TokenStream& stream, ForwardRun& run) {
    std::string_view variable, title, placeholder, maxlength, unused;
    if (!readParams(stream, {{TokenType::strVar, &variable},
                             {TokenType::stringLiteral, &title},
                             {TokenType::stringLiteral, &placeholder},
                             {TokenType::number, &maxlength},
                             {TokenType::number, &unused}}))
        throw ConversionError(badParameters);
    const std::string name = variableName(variable, run.aliases).text();
    // Taken as it was left: refill must set all four attributes anew.
    auto input = run.commands.reuse<talebook::Input>();
    {
        auto attributes = input->attributes.refill();
        attributes.set("name", name);
        attributes.set("title", nscr::unquoted(title));
        attributes.set("placeholder", nscr::unquoted(placeholder));
        attributes.set("maxlength", maxlength);
    }
    return input;
}

talebook::CommandPtr convertCaption(TokenStream& stream, ForwardRun& run) {
    std::string_view literal;
    if (!readParams(stream, {{TokenType::stringLiteral, &literal}})) throw ConversionError(badParameters);
    // Heads every later choice block that follows no text line; the document's
    // own caption comes from the definition section and stays.
    run.options.caption.assign(nscr::unquoted(literal));
    ++run.captionsSet;
    // The caption is already in force here; nonop only drops its trace from the output.
    if (run.options.nonop) return run.commands.make<talebook::Blank>();
    auto nop = run.commands.make<talebook::TBNop>();
    nop->setText(run.options.caption);
    return nop;
}

}  // namespace sceneport
