#pragma once
// The twenty command classes of a Talebook document's contents, and the
// visitor through which the reverse conversion walks them.
#include <cstdint>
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

class TBStopbgm final : public InlineCommand {
public:
    std::string_view elementName() const override { return "tb_stopbgm"; }
    Element toElement() const override;
    void accept(ContentsVisitor& visitor) const override;
};

// Paragraphs read from a document may nest arbitrarily deep: writing,
// visiting and destroying them walk the nesting without recursion.
class P final : public Command {
public:
    CommandList children;
    P() = default;
    ~P() override;
    std::string_view elementName() const override { return "p"; }
    void appendTo(Element& parent) const override;
    std::vector<std::string> toLines(unsigned indent) const override;
    void writeLines(LineWriter& writer, unsigned indent) const override;
    // Visits each child in order; a paragraph is never visited itself.
    void accept(ContentsVisitor& visitor) const override;
};

class Img final : public AttributeCommand {
public:
    static std::shared_ptr<Img> create(Attributes attributes);
    static std::shared_ptr<Img> fromTag(const Tag& tag);
    std::string_view elementName() const override { return "img"; }
    void accept(ContentsVisitor& visitor) const override;
    std::optional<std::string_view> id() const { return getAttribute("id"); }
    std::optional<std::string_view> src() const { return getAttribute("src"); }
};

class Fg final : public AttributeCommand {
public:
    static std::shared_ptr<Fg> create(Attributes attributes);
    static std::shared_ptr<Fg> fromTag(const Tag& tag);
    std::string_view elementName() const override { return "fg"; }
    void accept(ContentsVisitor& visitor) const override;
    std::optional<std::string_view> id() const { return getAttribute("id"); }
    std::optional<std::string_view> src() const { return getAttribute("src"); }
    // The integer before the first "," of tate_pos / yoko_pos; AttributeError
    // when absent, empty or not a 32-bit decimal integer.
    std::int32_t tatePos() const;
    std::int32_t yokoPos() const;
    std::optional<std::string_view> album() const { return getAttribute("album"); }
    std::optional<std::string_view> time() const { return getAttribute("time"); }
    // Both tate_pos and yoko_pos present and non-empty.
    bool hasPos() const;
};

class Audio final : public AttributeCommand {
public:
    static std::shared_ptr<Audio> create(Attributes attributes);
    static std::shared_ptr<Audio> fromTag(const Tag& tag);
    std::string_view elementName() const override { return "audio"; }
    void accept(ContentsVisitor& visitor) const override;
    std::optional<std::string_view> id() const { return getAttribute("id"); }
    std::optional<std::string_view> src() const { return getAttribute("src"); }
    bool loop() const;      // exactly "true"
    bool autoplay() const;  // exactly "true"
};

class Br final : public AttributeCommand {
public:
    static std::shared_ptr<Br> create(Attributes attributes);
    static std::shared_ptr<Br> fromTag(const Tag& tag);
    std::string_view elementName() const override { return "br"; }
    void accept(ContentsVisitor& visitor) const override;
    std::optional<std::string_view> id() const { return getAttribute("id"); }
};

// Plain text, written with "&", "<" and ">" as references.
class Text final : public Command {
public:
    // Leading white space (TAB, LF, VT, FF, CR, space) is removed.
    explicit Text(std::string_view text);
    std::string_view elementName() const override { return ""; }
    void appendTo(Element& parent) const override;
    std::vector<std::string> toLines(unsigned indent) const override;
    void writeLines(LineWriter& writer, unsigned indent) const override;
    bool leavesLineOpen() const override { return true; }
    void accept(ContentsVisitor& visitor) const override;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class H1 final : public AttributeCommand {
public:
    static std::shared_ptr<H1> create(const Attributes& attributes, std::string text);
    static std::shared_ptr<H1> fromTag(const Tag& tag);
    static std::shared_ptr<H1> fromElement(const Tag& tag, std::string text);
    std::string_view elementName() const override { return "h1"; }
    Element toElement() const override;
    void appendCompact(std::string& out) const override;
    // Raises "Can not accept.": a heading is read through its Nav.
    void accept(ContentsVisitor& visitor) const override;
    void setText(std::string text) { text_ = std::move(text); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class A final : public AttributeCommand {
public:
    static std::shared_ptr<A> create(const Attributes& attributes, std::string text = {});
    static std::shared_ptr<A> fromTag(const Tag& tag);
    static std::shared_ptr<A> fromElement(const Tag& tag, std::string text);
    std::string_view elementName() const override { return "a"; }
    Element toElement() const override;
    void appendCompact(std::string& out) const override;
    void accept(ContentsVisitor& visitor) const override;
    void setText(std::string text) { text_ = std::move(text); }
    const std::string& text() const { return text_; }
    std::optional<std::string_view> href() const { return getAttribute("href"); }
    std::optional<std::string_view> cond() const { return getAttribute("cond"); }

private:
    std::string text_;
};

class Nav final : public Command {
public:
    std::shared_ptr<H1> heading;  // may be null
    std::vector<std::shared_ptr<A>> links;
    std::string_view elementName() const override { return "nav"; }
    void appendTo(Element& parent) const override;
    std::vector<std::string> toLines(unsigned indent) const override;
    void writeLines(LineWriter& writer, unsigned indent) const override;
    void accept(ContentsVisitor& visitor) const override;
};

// Parens missing from a Ruby read with fewer than two "rp" elements are
// written as empty texts. The parts are plain text, written as Text's is.
class Ruby final : public Command {
public:
    std::string base;
    std::vector<std::string> parens;
    std::string reading;
    // base and reading set, parens "(" and ")".
    static std::shared_ptr<Ruby> create(std::string base, std::string reading);
    std::string_view elementName() const override { return "ruby"; }
    void appendTo(Element& parent) const override;
    std::vector<std::string> toLines(unsigned indent) const override;
    void writeLines(LineWriter& writer, unsigned indent) const override;
    bool leavesLineOpen() const override { return true; }
    void accept(ContentsVisitor& visitor) const override;
};

class TBClose final : public InlineCommand {
public:
    std::string_view elementName() const override { return "tb_close"; }
    Element toElement() const override;
    void accept(ContentsVisitor& visitor) const override;
};

class TBWait final : public AttributeCommand {
public:
    static std::shared_ptr<TBWait> create(Attributes attributes);
    static std::shared_ptr<TBWait> fromTag(const Tag& tag);
    std::string_view elementName() const override { return "tb_wait"; }
    void accept(ContentsVisitor& visitor) const override;
    std::optional<std::string_view> time() const { return getAttribute("time"); }
};

class Video final : public AttributeCommand {
public:
    static std::shared_ptr<Video> create(Attributes attributes);
    static std::shared_ptr<Video> fromTag(const Tag& tag);
    std::string_view elementName() const override { return "video"; }
    void accept(ContentsVisitor& visitor) const override;
    std::optional<std::string_view> src() const { return getAttribute("src"); }
};

class TBLet final : public AttributeCommand {
public:
    static std::shared_ptr<TBLet> create(Attributes attributes);
    static std::shared_ptr<TBLet> fromTag(const Tag& tag);
    std::string_view elementName() const override { return "tb_let"; }
    void accept(ContentsVisitor& visitor) const override;
    // "name" split at ":": scope is the first part (the whole name when it
    // has no ":"), variable the second (empty when there is no such part).
    // Both are empty when "name" is absent.
    std::string scope() const;
    std::string variable() const;
    std::optional<std::string_view> name() const { return getAttribute("name"); }
    std::optional<std::string_view> text() const { return getAttribute("text"); }
    // False exactly when "calc" is "false"; absent counts as true.
    bool calc() const;
};

class TBTrace final : public AttributeCommand {
public:
    static std::shared_ptr<TBTrace> fromTag(const Tag& tag);
    std::string_view elementName() const override { return "tb_trace"; }
    // Does nothing: traces are not converted.
    void accept(ContentsVisitor& visitor) const override;
    std::optional<std::string_view> text() const { return getAttribute("text"); }
};

class TBNop final : public InlineCommand {
public:
    TBNop() = default;
    explicit TBNop(std::string text) : text_(std::move(text)) {}
    std::string_view elementName() const override { return "tb_nop"; }
    // Holds one text node when the text is not empty (as H1 and A do).
    Element toElement() const override;
    void appendCompact(std::string& out) const override;
    void accept(ContentsVisitor& visitor) const override;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class TBStopAllse final : public InlineCommand {
public:
    std::string_view elementName() const override { return "tb_stop_allse"; }
    Element toElement() const override;
    void accept(ContentsVisitor& visitor) const override;
};

class Input final : public AttributeCommand {
public:
    static std::shared_ptr<Input> create(Attributes attributes);
    static std::shared_ptr<Input> fromTag(const Tag& tag);
    std::string_view elementName() const override { return "input"; }
    void accept(ContentsVisitor& visitor) const override;
    std::optional<std::string_view> title() const { return getAttribute("title"); }
    std::optional<std::string_view> name() const { return getAttribute("name"); }
    std::optional<std::string_view> placeholder() const { return getAttribute("placeholder"); }
    std::int32_t maxlength() const;  // AttributeError when not a 32-bit integer
};

class Blank final : public Command {
public:
    std::string_view elementName() const override { return ""; }
    void appendTo(Element& parent) const override;
    std::vector<std::string> toLines(unsigned indent) const override;
    void writeLines(LineWriter& writer, unsigned indent) const override;
    void accept(ContentsVisitor& visitor) const override;
};

class ContentsVisitor {
public:
    virtual ~ContentsVisitor() = default;
    virtual void visit(const TBStopbgm& command) = 0;
    virtual void visit(const Img& command) = 0;
    virtual void visit(const Fg& command) = 0;
    virtual void visit(const Audio& command) = 0;
    virtual void visit(const Br& command) = 0;
    virtual void visit(const Text& command) = 0;
    virtual void visit(const Nav& command) = 0;
    virtual void visit(const A& command) = 0;
    virtual void visit(const Ruby& command) = 0;
    virtual void visit(const TBClose& command) = 0;
    virtual void visit(const TBWait& command) = 0;
    virtual void visit(const Video& command) = 0;
    virtual void visit(const TBLet& command) = 0;
    virtual void visit(const TBNop& command) = 0;
    virtual void visit(const TBStopAllse& command) = 0;
    virtual void visit(const Input& command) = 0;
    virtual void visit(const Blank& command) = 0;
};

}  // namespace talebook
