#pragma once
// The commands of message text: plain text runs, ruby (a base text with its
// reading) and blank lines.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "talebook/command.h"

namespace talebook {

// Plain text, written with "&", "<" and ">" as references.
class Text final : public CommandOf<Text, "", LineCommand> {
public:
    static constexpr CommandKind commandKind = CommandKind::text;
    // Leading white space (TAB, LF, VT, FF, CR, space) is removed.
    explicit Text(std::string_view text = {}) { setText(text); }
    // The text replaced, its leading white space removed as above. Inline:
    // every text command made is given its text here, the pool's empty one
    // as well.
    void setText(std::string_view text) {
        std::size_t start = 0;
        // TAB, LF, VT, FF, CR and space.
        while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r'))) ++start;
        text_.assign(text.data() + start, text.size() - start);
    }
    void appendLine(DocumentText& out, std::string_view lineStart) const override;
    static constexpr bool leavesLineOpen = true;
    std::size_t leastWrittenBytes() const { return text_.size(); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Parens missing from a Ruby read with fewer than two "rp" elements are
// written as empty texts. The parts are plain text, written as Text's is.
class Ruby final : public CommandOf<Ruby, "ruby", LineCommand> {
public:
    static constexpr CommandKind commandKind = CommandKind::ruby;
    std::string base;
    std::vector<std::string> parens;
    std::string reading;
    // base and reading set, parens "(" and ")".
    static std::shared_ptr<Ruby> create(std::string base, std::string reading);
    void appendLine(DocumentText& out, std::string_view lineStart) const override;
    static constexpr bool leavesLineOpen = true;
};

class Blank final : public CommandOf<Blank, "", Command> {
public:
    void writeLines(LineWriter& writer, unsigned indent) const override;
};

}  // namespace talebook
