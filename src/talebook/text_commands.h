#pragma once
// The commands of message text: plain text runs, ruby (a base text with its
// reading) and blank lines.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "talebook/command.h"

namespace talebook {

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

class Blank final : public Command {
public:
    std::string_view elementName() const override { return ""; }
    void appendTo(Element& parent) const override;
    std::vector<std::string> toLines(unsigned indent) const override;
    void writeLines(LineWriter& writer, unsigned indent) const override;
    void accept(ContentsVisitor& visitor) const override;
};

}  // namespace talebook
