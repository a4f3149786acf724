#pragma once
// The base classes of a Talebook document's contents: a command, the line
// writers it writes itself to (the document's lines among them), the inline
// and attribute-carrying kinds, and the templates that give each class its
// element name, accept, writeInto and factories.
#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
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
// is written into one text without a list of lines per command.
class LineWriter {
public:
    virtual ~LineWriter() = default;
    // A new line holding `text`, with the indentation of indent value
    // `indent`. A writer that continues an open line with it may leave the
    // indentation out, since a continuing line loses its leading white space
    // anyway.
    virtual void writeText(std::string_view text, unsigned indent) = 0;
    // A new line holding the command's one line, indented as writeText
    // would. The document's writer hands the command the line's start with
    // it, so that start and line are written at once.
    virtual void addLine(const LineCommand& command, unsigned indent) = 0;
};

// Told before a command that takes many bytes is written into a document's
// text, so that the text's owner can make room for it at once.
class LongCommandRoom {
public:
    explicit LongCommandRoom(std::size_t longBytes) : longBytes(longBytes) {}
    // Commands that take more bytes than this are announced.
    const std::size_t longBytes;
    virtual void makeRoom(std::size_t bytes) = 0;

protected:
    ~LongCommandRoom() = default;
};

// The lines of a document's contents as its writer writes them into the
// document's text: each line gets the document's TAB in front and CR LF
// after it, and the first line of a command that follows a Text or a Ruby
// continues the line left open. A command is written through writeInto
// between startCommand and endCommand; a line command writes its line here
// without a call through LineWriter, the line's start handed to it with the
// text.
class DocumentLines final : public LineWriter {
public:
    // `room`, when given, is told of every long command before it is written.
    explicit DocumentLines(DocumentText& out, LongCommandRoom* room = nullptr)
        : out_(out), room_(room), longBytes_(room ? room->longBytes : std::size_t(-1)) {}

    // A continuing line takes no indentation: it loses its leading white
    // space anyway. Start and text are written at once.
    void writeText(std::string_view text, unsigned indent) override {
        appendWholeLine(out_, lineStart(indent), text);
    }
    void addLine(const LineCommand& command, unsigned indent) override;
    // A command of at least `bytes` bytes is about to be written.
    void makeRoom(std::size_t bytes) {
        if (bytes > longBytes_) room_->makeRoom(bytes);
    }
    // A command starts: its first line continues the open line when the
    // command before left it open.
    void startCommand() { glueNext_ = previousLeftOpen_ && open_; }
    // The command is written; `leftOpen`: the next one continues its last
    // line.
    void endCommand(bool leftOpen) {
        stripGluedStart();
        glueNext_ = false;
        previousLeftOpen_ = leftOpen;
    }
    // Ends the last line, once the contents are written.
    void endLastLine();

    // The bytes that start a new line at indent value `indent`: nothing when
    // it continues the open line, else the end of the line before, the
    // document's TAB and the indentation (a deep indentation is appended
    // here, and nothing returned).
    std::string_view lineStart(unsigned indent) {
        if (continueOpenLine()) return {};
        return startOfLine(indent);
    }
    // A line command's line, at indent value `indent`; the call is made to
    // the class given, which a final class makes without the table of
    // virtual functions.
    template <class Line>
    void writeLine(const Line& line, unsigned indent) {
        line.appendLine(out_, lineStart(indent));
    }
    // A line command written whole, in the place of startCommand, writeLine
    // and endCommand: its one line continues the open line when the command
    // before left it open, and is then complete at once (between commands no
    // glued line waits to be completed).
    template <class Line>
    void writeCommand(const Line& line, unsigned indent) {
        if (previousLeftOpen_ && open_) {
            const std::size_t glued = out_.size();
            line.appendLine(out_, {});
            if (glued < out_.size() && isWhiteSpace(out_[glued])) stripLine(glued);
        } else {
            line.appendLine(out_, startOfLine(indent));
        }
        previousLeftOpen_ = Line::leavesLineOpen;
    }

private:
    static constexpr std::string_view newLine = "\r\n";
    // A line end and the TABs that start the next line: the document's one
    // and the indentation of the usual depths.
    static constexpr std::string_view lineStarts = "\r\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

    // Completes the line glued before, if any; true when the next line is
    // glued to the open one.
    bool continueOpenLine() {
        stripGluedStart();
        if (!glueNext_) return false;
        glueNext_ = false;
        gluedFrom_ = out_.size();
        return true;
    }
    // Cut from one constant for all but deep indentation: an append costs
    // about as much for one byte as for a dozen.
    std::string_view startOfLine(unsigned indent) {
        const std::size_t from = open_ ? 0 : newLine.size();
        open_ = true;
        const std::size_t tabs = 1 + indent / 2;
        if (tabs <= lineStarts.size() - newLine.size()) return {lineStarts.data() + from, newLine.size() - from + tabs};
        return startDeepLine(from, tabs);
    }
    std::string_view startDeepLine(std::size_t from, std::size_t tabs);
    // The glued line loses its leading white space once it is complete. It
    // seldom has any (a glued line is mostly an element), which is told here
    // without a call.
    void stripGluedStart() {
        if (gluedFrom_ == std::string::npos) return;
        if (gluedFrom_ < out_.size() && isWhiteSpace(out_[gluedFrom_])) stripLine(gluedFrom_);
        gluedFrom_ = std::string::npos;
    }
    // Removes the leading white space, which it has, of the line glued at
    // `glued`.
    void stripLine(std::size_t glued);
    // TAB, LF, VT, FF, CR and space.
    static bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    DocumentText& out_;
    LongCommandRoom* room_;
    std::size_t longBytes_;
    bool open_ = false;
    bool glueNext_ = false;
    bool previousLeftOpen_ = false;
    std::size_t gluedFrom_ = std::string::npos;
};

// The kinds of command the forward walk tells apart on every line it holds
// back: the kind is held in the command, where a cast walks the class
// hierarchy and a virtual call would be a call for almost every command.
enum class CommandKind { text, ruby, br, nav, other };

class Command {
public:
    virtual ~Command() = default;
    // `other` for every class that does not name its own kind.
    CommandKind kind() const { return kind_; }
    // "" for commands written as bare text (Text, Blank).
    virtual std::string_view elementName() const = 0;
    virtual void accept(ContentsVisitor& visitor) const = 0;
    // Hands the command's lines to the writer, indented for indent value
    // `indent`. The document's writer writes a command through writeInto;
    // every other writer (a paragraph's children, tests of written text)
    // through this.
    virtual void writeLines(LineWriter& writer, unsigned indent) const = 0;
    // Writes the command into the document's lines, between their
    // startCommand and endCommand: the one call the document's writer makes
    // for a command. This one writes through writeLines; a line command's
    // class writes its line itself.
    virtual void writeInto(DocumentLines& lines, unsigned indent) const;

protected:
    // The class that names its kind (CommandOf, from its commandKind) gives it
    // here.
    explicit Command(CommandKind kind = CommandKind::other) : kind_(kind) {}

private:
    CommandKind kind_;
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
    using Command::Command;
    // Hands the command to the writer's addLine.
    void writeLines(LineWriter& writer, unsigned indent) const final;
    // Appends `lineStart` (the bytes that start the line: the end of the one
    // before and the indentation, or nothing), then the line's text; a line
    // of short pieces is written at a pointer, start and pieces at once.
    virtual void appendLine(DocumentText& out, std::string_view lineStart) const = 0;
    // What a class that says otherwise states for itself, read by
    // LineCommandOf without a call: the command after one continues its
    // line (Text, Ruby), and the bytes the written command takes at least,
    // for the commands that can be as long as a script line (a text, a
    // comment, an assignment), so that the document's text can make room for
    // a long one at once.
    static constexpr bool leavesLineOpen = false;
    std::size_t leastWrittenBytes() const { return 0; }
};

// A line command's writeInto for its class: the bound, the line's start and
// the line itself, with no call to ask the command anything.
template <class Derived, class Base>
class LineCommandOf : public Base {
public:
    using Base::Base;
    void writeInto(DocumentLines& lines, unsigned indent) const final {
        const Derived& self = static_cast<const Derived&>(*this);
        lines.makeRoom(self.leastWrittenBytes());
        lines.writeCommand(self, indent);
    }
};

// A command written as exactly one element in compact form.
class InlineCommand : public LineCommand {
public:
    using LineCommand::LineCommand;
    // The element: "<name />" unless the class has more to write.
    void appendLine(DocumentText& out, std::string_view lineStart) const override;
};

// An inline command that carries an attribute map. Its classes are made
// through AttributeCommandOf, which writes the element with the attributes.
class AttributeCommand : public InlineCommand {
public:
    using InlineCommand::InlineCommand;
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

// What every command class would otherwise repeat: its element name, its
// kind (the class's commandKind, where it states one), an accept that calls
// the visitor's visit for the class itself, and for a line command
// LineCommandOf's writeInto. The classes the visitor has no visit for (H1,
// TBTrace) define accept themselves.
template <class Derived, ElementName name, class Base>
class CommandOf
    : public std::conditional_t<std::is_base_of_v<LineCommand, Base>, LineCommandOf<Derived, Base>, Base> {
    using Parent = std::conditional_t<std::is_base_of_v<LineCommand, Base>, LineCommandOf<Derived, Base>, Base>;

public:
    CommandOf() : Parent(kindOfClass()) {}
    std::string_view elementName() const override { return name.view(); }
    void accept(ContentsVisitor& visitor) const override {
        if constexpr (requires(const Derived& command) { visitor.visit(command); })
            visitor.visit(static_cast<const Derived&>(*this));
    }

private:
    static constexpr CommandKind kindOfClass() {
        if constexpr (requires { Derived::commandKind; }) return Derived::commandKind;
        else return CommandKind::other;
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
    void appendLine(DocumentText& out, std::string_view lineStart) const override {
        appendAttributeElement(out, lineStart, name.view(), this->attributes);
    }
};

// An inline command with neither attributes nor text, written as the
// constant "<name />", which the template makes from the class's name.
template <class Derived, ElementName name>
class EmptyElementOf : public CommandOf<Derived, name, InlineCommand> {
public:
    void appendLine(DocumentText& out, std::string_view lineStart) const override {
        appendWholeLine(out, lineStart, {element.data(), element.size()});
    }

private:
    static constexpr std::array<char, name.view().size() + 4> element = [] {
        std::array<char, name.view().size() + 4> text{};
        text[0] = '<';
        std::copy_n(name.view().begin(), name.view().size(), text.begin() + 1);
        std::copy_n(" />", 3, text.end() - 3);
        return text;
    }();
};

}  // namespace talebook
