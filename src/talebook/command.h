#pragma once
// The base classes of a Talebook document's contents: a command, the line
// writer it writes itself to, and the inline and attribute-carrying kinds.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "talebook/element.h"

namespace talebook {

class ContentsVisitor;
class Command;

using CommandPtr = std::shared_ptr<Command>;
using CommandList = std::vector<CommandPtr>;

// An accessor that interprets an attribute (tatePos, yokoPos, maxlength) found
// the value absent or malformed.
class AttributeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A start tag as the reader met it.
struct Tag {
    std::string name;
    Attributes attributes;
};

// `indentString(n)`: n / 2 TAB characters.
std::string indentString(unsigned indent);
void appendIndent(std::string& out, unsigned indent);

// Children of a paragraph or navigation block written at indent value n are
// written at 2 × n. Doubling per level would wrap the unsigned value after a
// few dozen nested paragraphs (and ask for absurd indentation long before),
// so the child indent stops growing at maxChildIndent (64 TABs): documents
// nested up to five paragraphs deep inside the contents keep the exact 2 × n.
// An indent already above the cap is handed on unchanged.
inline constexpr unsigned maxChildIndent = 128;
unsigned childIndent(unsigned indent);

// Receives a command's written lines one at a time, so that a whole document
// is written into one string without a list of lines per command.
class LineWriter {
public:
    virtual ~LineWriter() = default;
    // Starts a new line and returns the string to append its text to; the
    // reference is valid until the next call.
    virtual std::string& startLine() = 0;
    // The same with the indentation of indent value `indent` appended. A
    // writer that continues an open line with it may leave the indentation
    // out, since a continuing line loses its leading white space anyway.
    virtual std::string& startIndentedLine(unsigned indent);
};

class Command {
public:
    virtual ~Command() = default;
    // "" for commands written as bare text (Text, Blank).
    virtual std::string_view elementName() const = 0;
    virtual void appendTo(Element& parent) const = 0;
    virtual std::vector<std::string> toLines(unsigned indent) const = 0;
    virtual void accept(ContentsVisitor& visitor) const = 0;
    // The lines of toLines (indent), handed to the writer. The classes here
    // write them directly; the default goes through toLines.
    virtual void writeLines(LineWriter& writer, unsigned indent) const;
    // True for Text and Ruby: the command after one continues its line.
    virtual bool leavesLineOpen() const { return false; }
};

// A command written as exactly one element in compact form.
class InlineCommand : public Command {
public:
    void appendTo(Element& parent) const override;
    std::vector<std::string> toLines(unsigned indent) const override;
    void writeLines(LineWriter& writer, unsigned indent) const override;
    virtual Element toElement() const = 0;
    // Appends the compact form of toElement (); the classes here write it
    // without building the element.
    virtual void appendCompact(std::string& out) const;
};

// An inline command that carries an attribute map.
class AttributeCommand : public InlineCommand {
public:
    Attributes attributes;

    Element toElement() const override;
    void appendCompact(std::string& out) const override;
    virtual void setAttribute(std::string_view name, std::string value);
    // The stored value (possibly empty), or nothing when the name is absent.
    virtual std::optional<std::string_view> getAttribute(std::string_view name) const;
};

}  // namespace talebook
