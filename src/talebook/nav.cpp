#include "talebook/nav.h"

#include <stdexcept>
#include <utility>

#include "talebook/command_forms.h"

namespace talebook {

std::shared_ptr<H1> H1::create(Attributes attributes, std::string text) {
    auto heading = AttributeCommandOf::create(std::move(attributes));
    heading->text_ = std::move(text);
    return heading;
}
std::shared_ptr<H1> H1::fromElement(const Tag& tag, std::string text) { return create(tag.attributes, std::move(text)); }
void H1::appendLine(std::string& out, std::string_view lineStart) const {
    appendElementWithText(out, lineStart, elementName(), &attributes, text_);
}
void H1::accept(ContentsVisitor&) const { throw std::runtime_error("Can not accept."); }

std::shared_ptr<A> A::create(Attributes attributes, std::string text) {
    auto link = AttributeCommandOf::create(std::move(attributes));
    link->text_ = std::move(text);
    return link;
}
std::shared_ptr<A> A::fromElement(const Tag& tag, std::string text) { return create(tag.attributes, std::move(text)); }
void A::appendLine(std::string& out, std::string_view lineStart) const {
    appendElementWithText(out, lineStart, elementName(), &attributes, text_);
}

void Nav::writeLines(LineWriter& writer, unsigned indent) const {
    const unsigned inner = childIndent(indent);
    writeStartLine(writer, indent);
    if (heading) heading->writeLines(writer, inner);
    for (const auto& link : links) link->writeLines(writer, inner);
    writeEndLine(writer, indent);
}

void Nav::writeStartLine(LineWriter& writer, unsigned indent) { writeLine(writer, indent, "<nav>"); }

void Nav::writeEndLine(LineWriter& writer, unsigned indent) { writeLine(writer, indent, "</nav>"); }

}  // namespace talebook
