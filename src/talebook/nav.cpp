#include "talebook/nav.h"

#include <stdexcept>
#include <utility>

#include "talebook/command_forms.h"
#include "talebook/contents_visitor.h"

namespace talebook {

std::shared_ptr<H1> H1::create(const Attributes& attributes, std::string text) {
    auto heading = withAttributes<H1>(attributes);
    heading->setText(std::move(text));
    return heading;
}
std::shared_ptr<H1> H1::fromTag(const Tag& tag) { return fromStartTag<H1>(tag); }
std::shared_ptr<H1> H1::fromElement(const Tag& tag, std::string text) { return create(tag.attributes, std::move(text)); }
Element H1::toElement() const { return elementWithText("h1", attributes, text_); }
void H1::appendCompact(std::string& out) const { appendElementWithText(out, "h1", &attributes, text_); }
void H1::accept(ContentsVisitor&) const { throw std::runtime_error("Can not accept."); }

std::shared_ptr<A> A::create(const Attributes& attributes, std::string text) {
    auto link = withAttributes<A>(attributes);
    link->setText(std::move(text));
    return link;
}
std::shared_ptr<A> A::fromTag(const Tag& tag) { return fromStartTag<A>(tag); }
std::shared_ptr<A> A::fromElement(const Tag& tag, std::string text) { return create(tag.attributes, std::move(text)); }
Element A::toElement() const { return elementWithText("a", attributes, text_); }
void A::appendCompact(std::string& out) const { appendElementWithText(out, "a", &attributes, text_); }
void A::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

void Nav::appendTo(Element& parent) const {
    Element& nav = parent.appendChild(Element("nav"));
    if (heading) heading->appendTo(nav);
    for (const auto& link : links) link->appendTo(nav);
}

std::vector<std::string> Nav::toLines(unsigned indent) const { return collectLines(*this, indent); }

void Nav::writeLines(LineWriter& writer, unsigned indent) const {
    const unsigned inner = childIndent(indent);
    writeLine(writer, indent, "<nav>");
    if (heading) heading->writeLines(writer, inner);
    for (const auto& link : links) link->writeLines(writer, inner);
    writeLine(writer, indent, "</nav>");
}

void Nav::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

}  // namespace talebook
