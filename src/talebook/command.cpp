/*
 * Writes commands as lines of one document text. Command::writeInto brackets writeLines with
 * startCommand and endCommand, which settle whether the first line continues an open one.
 * DocumentLines' deep indentation and white space stripping are finished here.
 */
#include "talebook/command.h"

#include <cstring>
#include <utility>

#include "talebook/command_forms.h"

namespace talebook {

void writeLine(LineWriter& writer, unsigned indent, std::string_view text) { writer.writeText(text, indent); }

std::string indentString(unsigned indent) { return std::string(indent / 2, '\t'); }

unsigned childIndent(unsigned indent) {
    // Comparing with half the cap before doubling keeps the product from wrapping: 64 gives 128,
    // 65 gives 128, 200 stays 200.
    if (indent <= maxChildIndent / 2) return indent * 2;
    return indent > maxChildIndent ? indent : maxChildIndent;
}

void DocumentLines::addLine(const LineCommand& command, unsigned indent) { writeLine(command, indent); }

void DocumentLines::endLastLine() {
    // Empty contents open no line, so they get no CR LF.
    if (open_) out_ += newLine;
    open_ = false;
}

std::string_view DocumentLines::startDeepLine(std::size_t from, std::size_t tabs) {
    // `from` is 0 when an open line needs its CR LF, else 2, which appends nothing.
    out_.append(lineStarts.substr(from, newLine.size() - from));
    char* at = out_.room(tabs);
    std::memset(at, '\t', tabs);
    out_.endAt(at + tabs);
    return {};
}

void DocumentLines::stripLine(std::size_t glued) {
    // The bound lets a line of only white space be erased whole.
    std::size_t first = glued;
    while (first < out_.size() && isWhiteSpace(out_[first])) ++first;
    out_.erase(glued, first - glued);
}

void Command::writeInto(DocumentLines& lines, unsigned indent) const {
    lines.startCommand();
    writeLines(lines, indent);
    lines.endCommand(false);
}

void LineCommand::writeLines(LineWriter& writer, unsigned indent) const { writer.addLine(*this, indent); }

void InlineCommand::appendLine(DocumentText& out, std::string_view lineStart) const {
    appendElementWithText(out, lineStart, elementName(), nullptr, {});
}

void AttributeCommand::setAttribute(std::string_view name, std::string value) {
    attributes.set(name, std::move(value));
}

}  // namespace talebook
