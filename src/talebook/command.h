#pragma once
// The base classes of a Talebook document's contents: a command, the line
// writer it writes itself to, the inline and attribute-carrying kinds, and
// the templates that give each class its element name, accept and factories.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "talebook/contents_visitor.h"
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

// A start tag as the reader met it. The name views the document text, which
// outlasts every tag read from it.
struct Tag {
    std::string_view name;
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

class LineCommand;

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
    // A new line holding the command's one line, indented as
    // startIndentedLine would. The document's writer hands the command the
    // line's start with it, so that start and line are written at once.
    virtual void addLine(const LineCommand& command, unsigned indent);
};

// The kinds of command the forward walk tells apart on every line it holds
// back: asking the command is a call, where a cast walks the class hierarchy.
enum class CommandKind { text, ruby, br, nav, other };

class Command {
public:
    virtual ~Command() = default;
    // `other` for every class that does not name its own kind.
    virtual CommandKind kind() const { return CommandKind::other; }
    // "" for commands written as bare text (Text, Blank).
    virtual std::string_view elementName() const = 0;
    virtual void accept(ContentsVisitor& visitor) const = 0;
    // Hands the command's lines to the writer, indented for indent value
    // `indent`. This is the one way a command is written: the document
    // writer and every test of written text go through it.
    virtual void writeLines(LineWriter& writer, unsigned indent) const = 0;
    // The command when it is written as exactly one line, else null: the
    // document's writer writes such a line itself, one call fewer than
    // through writeLines.
    virtual const LineCommand* asLine() const { return nullptr; }
    // True for Text and Ruby: the command after one continues its line.
    virtual bool leavesLineOpen() const { return false; }
    // The bytes the written command takes at least, for the commands that can
    // be as long as a script line (a text, a comment, an assignment), so that
    // a writer can make room for a long one at once; 0 for the others.
    virtual std::size_t leastWrittenBytes() const { return 0; }
};

// The command as a T when it is of T's kind (T is a class that names one),
// else null.
template <class T>
const T* commandAs(const Command& command) {
    return command.kind() == T::commandKind ? static_cast<const T*>(&command) : nullptr;
}

// A command written as exactly one line (an element, a text, a ruby).
class LineCommand : public Command {
public:
    // Hands the command to the writer's addLine.
    void writeLines(LineWriter& writer, unsigned indent) const final;
    const LineCommand* asLine() const final { return this; }
    // Appends `lineStart` (the bytes that start the line: the end of the one
    // before and the indentation, or nothing), then the line's text; a line
    // of short pieces is written at a pointer, start and pieces at once.
    virtual void appendLine(std::string& out, std::string_view lineStart) const = 0;
};

// A command written as exactly one element in compact form.
class InlineCommand : public LineCommand {
public:
    // The element: "<name />" unless the class has more to write.
    void appendLine(std::string& out, std::string_view lineStart) const override;
};

// An inline command that carries an attribute map. Its classes are made
// through AttributeCommandOf, which writes the element with the attributes.
class AttributeCommand : public InlineCommand {
public:
    Attributes attributes;

    virtual void setAttribute(std::string_view name, std::string value);
    // The stored value (possibly empty), or nothing when the name is absent.
    // Inline: an accessor of a final class calls it without the table of
    // virtual functions, and the rank of its literal name then folds.
    virtual std::optional<std::string_view> getAttribute(std::string_view name) const {
        return attributes.find(name);
    }
};

// An element name as a template argument, so that each class states its
// name once, where it is declared.
template <std::size_t size>
struct ElementName {
    char text[size];
    constexpr ElementName(const char (&name)[size]) { std::copy_n(name, size, text); }
    constexpr std::string_view view() const { return {text, size - 1}; }
};

// What every command class would otherwise repeat: its element name, and an
// accept that calls the visitor's visit for the class itself. The classes the
// visitor has no visit for (H1, TBTrace) define accept themselves.
template <class Derived, ElementName name, class Base>
class CommandOf : public Base {
public:
    std::string_view elementName() const override { return name.view(); }
    void accept(ContentsVisitor& visitor) const override {
        if constexpr (requires(const Derived& command) { visitor.visit(command); })
            visitor.visit(static_cast<const Derived&>(*this));
    }
};

// An attribute command made from an attribute map or from the start tag the
// reader met.
template <class Derived, ElementName name>
class AttributeCommandOf : public CommandOf<Derived, name, AttributeCommand> {
public:
    static std::shared_ptr<Derived> create(Attributes attributes) {
        auto command = std::make_shared<Derived>();
        command->attributes = std::move(attributes);
        return command;
    }
    static std::shared_ptr<Derived> fromTag(const Tag& tag) { return create(tag.attributes); }
    // The element with the class's own name, known here without a call.
    void appendLine(std::string& out, std::string_view lineStart) const override {
        appendElementWithText(out, lineStart, name.view(), &this->attributes, {});
    }
};

}  // namespace talebook
