#include "talebook/nav.h"

#include <stdexcept>
#include <type_traits>
#include <utility>

#include "talebook/command_forms.h"

namespace talebook {

std::shared_ptr<H1> H1::create(Attributes attributes, std::string text) {
    auto heading = AttributeCommandOf::create(std::move(attributes));
    heading->text_ = std::move(text);
    return heading;
}
std::shared_ptr<H1> H1::fromElement(const Tag& tag, std::string text) { return create(tag.attributes, std::move(text)); }
void H1::appendLine(DocumentText& out, std::string_view lineStart) const {
    appendElementWithText(out, lineStart, elementName(), &attributes, text_);
}
void H1::accept(ContentsVisitor&) const { throw std::runtime_error("Can not accept."); }

std::shared_ptr<A> A::create(Attributes attributes, std::string text) {
    auto link = AttributeCommandOf::create(std::move(attributes));
    link->text_ = std::move(text);
    return link;
}
std::shared_ptr<A> A::fromElement(const Tag& tag, std::string text) { return create(tag.attributes, std::move(text)); }
void A::appendLine(DocumentText& out, std::string_view lineStart) const {
    appendElementWithText(out, lineStart, elementName(), &attributes, text_);
}

namespace {

// The block's first and last lines.
constexpr std::string_view blockStart = "<nav>";
constexpr std::string_view blockEnd = "</nav>";

// The block's lines through the writer given. The document's lines are
// handed each heading and link as its own final class, whose line is then
// written without a call through the table of virtual functions, and the
// block's first and last lines without one either.
template <class Writer>
void writeBlock(const Nav& nav, Writer& writer, unsigned indent) {
    const unsigned inner = childIndent(indent);
    const auto writeInner = [&writer, inner](const auto& line) {
        if constexpr (std::is_same_v<Writer, DocumentLines>) writer.writeLine(line, inner);
        else line.writeLines(writer, inner);
    };
    writer.writeText(blockStart, indent);
    if (nav.heading) writeInner(*nav.heading);
    for (const auto& link : nav.links) writeInner(*link);
    writer.writeText(blockEnd, indent);
}

}  // namespace

void Nav::writeLines(LineWriter& writer, unsigned indent) const { writeBlock(*this, writer, indent); }

void Nav::writeInto(DocumentLines& lines, unsigned indent) const {
    lines.startCommand();
    writeBlock(*this, lines, indent);
    lines.endCommand(false);
}

void Nav::writeStartLine(LineWriter& writer, unsigned indent) { writeLine(writer, indent, blockStart); }

void Nav::writeEndLine(LineWriter& writer, unsigned indent) { writeLine(writer, indent, blockEnd); }

}  // namespace talebook
