#include "talebook/command.h"

#include <utility>

#include "talebook/command_forms.h"

namespace talebook {
namespace {

// Collects written lines for toLines.
class LineList final : public LineWriter {
public:
    std::string& startLine() override { return lines.emplace_back(); }
    std::vector<std::string> lines;
};

}  // namespace

std::vector<std::string> collectLines(const Command& command, unsigned indent) {
    LineList list;
    command.writeLines(list, indent);
    return std::move(list.lines);
}

void writeLine(LineWriter& writer, unsigned indent, std::string_view text) {
    writer.startIndentedLine(indent) += text;
}

void appendElementWithText(std::string& out, std::string_view name, const Attributes* attributes,
                           std::string_view text) {
    out += '<';
    out += name;
    if (attributes) appendCommandAttributes(out, *attributes);
    if (text.empty()) {
        out += " />";
        return;
    }
    out += '>';
    appendEscapedText(out, text);
    out += "</";
    out += name;
    out += '>';
}

Element elementWithText(std::string_view name, const Attributes& attributes, const std::string& text) {
    Element element{std::string(name), attributes};
    if (!text.empty()) element.appendChild(Element::textNode(text));
    return element;
}

Element textElement(std::string_view name, const std::string& text) {
    return elementWithText(name, {}, text);
}

std::string indentString(unsigned indent) { return std::string(indent / 2, '\t'); }

void appendIndent(std::string& out, unsigned indent) { out.append(indent / 2, '\t'); }

unsigned childIndent(unsigned indent) {
    if (indent <= maxChildIndent / 2) return indent * 2;
    return indent > maxChildIndent ? indent : maxChildIndent;
}

// --- Command, InlineCommand, AttributeCommand ------------------------------

std::string& LineWriter::startIndentedLine(unsigned indent) {
    std::string& line = startLine();
    appendIndent(line, indent);
    return line;
}

void Command::writeLines(LineWriter& writer, unsigned indent) const {
    for (const std::string& line : toLines(indent)) writer.startLine() += line;
}

void InlineCommand::appendTo(Element& parent) const { parent.appendChild(toElement()); }

std::vector<std::string> InlineCommand::toLines(unsigned indent) const { return collectLines(*this, indent); }

void InlineCommand::writeLines(LineWriter& writer, unsigned indent) const {
    appendCompact(writer.startIndentedLine(indent));
}

void InlineCommand::appendCompact(std::string& out) const { appendCompactForm(out, toElement()); }

Element AttributeCommand::toElement() const { return Element(std::string(elementName()), attributes); }

void AttributeCommand::appendCompact(std::string& out) const {
    appendElementWithText(out, elementName(), &attributes, {});
}

void AttributeCommand::setAttribute(std::string_view name, std::string value) {
    attributes.set(name, std::move(value));
}

std::optional<std::string_view> AttributeCommand::getAttribute(std::string_view name) const {
    if (const std::string* value = attributes.find(name)) return *value;
    return std::nullopt;
}

}  // namespace talebook
