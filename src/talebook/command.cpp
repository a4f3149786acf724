/*
 * Writes an inline command as one element on one line: writeLines opens an indented line and the
 * virtual appendCompact fills it. Both appendCompact forms here end in appendElementWithText, the
 * plain one with a null attribute pointer and the other with its map.
 */
#include "talebook/command.h"

#include <utility>

#include "talebook/command_forms.h"

namespace talebook {

void writeLine(LineWriter& writer, unsigned indent, std::string_view text) {
    writer.startIndentedLine(indent) += text;
}

void appendElementWithText(std::string& out, std::string_view name, const Attributes* attributes,
                           std::string_view text) {
    out += '<';
    out += name;
    if (attributes) appendCommandAttributes(out, *attributes);
    // Empty text means a self-closed element, so a start and end tag with nothing between them are
    // not produced here.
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

std::string indentString(unsigned indent) { return std::string(indent / 2, '\t'); }

void appendIndent(std::string& out, unsigned indent) { out.append(indent / 2, '\t'); }

unsigned childIndent(unsigned indent) {
    // Comparing with half the cap before doubling rules out wrapping: 64 gives 128, 65 is capped
    // at 128 and 200 stays 200.
    if (indent <= maxChildIndent / 2) return indent * 2;
    return indent > maxChildIndent ? indent : maxChildIndent;
}

std::string& LineWriter::startIndentedLine(unsigned indent) {
    std::string& line = startLine();
    appendIndent(line, indent);
    return line;
}

void InlineCommand::writeLines(LineWriter& writer, unsigned indent) const {
    appendCompact(writer.startIndentedLine(indent));
}

void InlineCommand::appendCompact(std::string& out) const { appendElementWithText(out, elementName(), nullptr, {}); }

void AttributeCommand::appendCompact(std::string& out) const {
    appendElementWithText(out, elementName(), &attributes, {});
}

void AttributeCommand::setAttribute(std::string_view name, std::string value) {
    attributes.set(name, std::move(value));
}

}  // namespace talebook
