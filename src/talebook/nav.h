#pragma once
// The navigation block of a choice: an optional heading (the question) and
// its links (the answers), each link an element with its text.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "talebook/command.h"

namespace talebook {

class H1 final : public AttributeCommandOf<H1, "h1"> {
public:
    static std::shared_ptr<H1> create(Attributes attributes, std::string text);
    static std::shared_ptr<H1> fromElement(const Tag& tag, std::string text);
    void appendLine(DocumentText& out, std::string_view lineStart) const override;
    // Raises "Can not accept.": a heading is read through its Nav.
    void accept(ContentsVisitor& visitor) const override;
    // Copied into the text held: a heading made again keeps its storage.
    void setText(std::string_view text) { text_.assign(text); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class A final : public AttributeCommandOf<A, "a"> {
public:
    static std::shared_ptr<A> create(Attributes attributes, std::string text = {});
    static std::shared_ptr<A> fromElement(const Tag& tag, std::string text);
    void appendLine(DocumentText& out, std::string_view lineStart) const override;
    // Copied into the text held: a link made again keeps its storage.
    void setText(std::string_view text) { text_.assign(text); }
    const std::string& text() const { return text_; }
    std::optional<std::string_view> href() const { return getAttribute("href"); }
    std::optional<std::string_view> cond() const { return getAttribute("cond"); }

private:
    std::string text_;
};

class Nav final : public CommandOf<Nav, "nav", Command> {
public:
    static constexpr CommandKind commandKind = CommandKind::nav;
    std::shared_ptr<H1> heading;  // may be null
    std::vector<std::shared_ptr<A>> links;
    void writeLines(LineWriter& writer, unsigned indent) const override;
    void writeInto(DocumentLines& lines, unsigned indent) const override;
    // The block's first and last lines, which a block written a part at a
    // time writes around its heading and links.
    static void writeStartLine(LineWriter& writer, unsigned indent);
    static void writeEndLine(LineWriter& writer, unsigned indent);
};

}  // namespace talebook
