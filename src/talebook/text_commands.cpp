#include "talebook/text_commands.h"

#include <utility>

#include "talebook/command_forms.h"
#include "talebook/contents_visitor.h"

namespace talebook {
namespace {

std::string_view paren(const Ruby& ruby, std::size_t index) {
    return index < ruby.parens.size() ? std::string_view(ruby.parens[index]) : std::string_view();
}

}  // namespace

Text::Text(std::string_view text) {
    std::size_t start = 0;
    // TAB, LF, VT, FF, CR and space.
    while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r'))) ++start;
    text_ = text.substr(start);
}

void Text::appendTo(Element& parent) const { parent.appendChild(Element::textNode(text_)); }
std::vector<std::string> Text::toLines(unsigned indent) const { return collectLines(*this, indent); }
void Text::writeLines(LineWriter& writer, unsigned indent) const {
    appendEscapedRun(writer.startIndentedLine(indent), text_);
}
void Text::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

void Blank::appendTo(Element& parent) const { parent.appendChild(Element::textNode("\r\n")); }
std::vector<std::string> Blank::toLines(unsigned indent) const { return collectLines(*this, indent); }
void Blank::writeLines(LineWriter& writer, unsigned) const { writer.startLine(); }
void Blank::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

std::shared_ptr<Ruby> Ruby::create(std::string base, std::string reading) {
    auto ruby = std::make_shared<Ruby>();
    ruby->base = std::move(base);
    ruby->reading = std::move(reading);
    ruby->parens = {"(", ")"};
    return ruby;
}

void Ruby::appendTo(Element& parent) const {
    Element& ruby = parent.appendChild(Element("ruby"));
    ruby.appendChild(textElement("rb", base));
    ruby.appendChild(textElement("rp", std::string(paren(*this, 0))));
    ruby.appendChild(textElement("rt", reading));
    ruby.appendChild(textElement("rp", std::string(paren(*this, 1))));
}

std::vector<std::string> Ruby::toLines(unsigned indent) const { return collectLines(*this, indent); }

void Ruby::writeLines(LineWriter& writer, unsigned indent) const {
    std::string& line = writer.startIndentedLine(indent);
    line += "<ruby><rb>";
    appendEscapedRun(line, base);
    line += "</rb><rp>";
    appendEscapedRun(line, paren(*this, 0));
    line += "</rp><rt>";
    appendEscapedRun(line, reading);
    line += "</rt><rp>";
    appendEscapedRun(line, paren(*this, 1));
    line += "</rp></ruby>";
}

void Ruby::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

}  // namespace talebook
