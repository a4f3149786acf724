#pragma once
// Commands written as one element without attributes: stopping the music,
// closing the window, stopping every sound effect, and a script line that
// has no counterpart (tb_nop, which keeps that line as its text).
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "talebook/command.h"

namespace talebook {

class TBStopbgm final : public EmptyElementOf<TBStopbgm, "tb_stopbgm"> {};

class TBClose final : public EmptyElementOf<TBClose, "tb_close"> {};

class TBStopAllse final : public EmptyElementOf<TBStopAllse, "tb_stop_allse"> {};

class TBNop final : public CommandOf<TBNop, "tb_nop", InlineCommand> {
public:
    TBNop() = default;
    explicit TBNop(std::string text) : text_(std::move(text)) {}
    void setText(std::string_view text) { text_.assign(text); }
    // The text between the tags, or "<tb_nop />" when it is empty.
    void appendLine(DocumentText& out, std::string_view lineStart) const override;
    std::size_t leastWrittenBytes() const { return text_.size(); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace talebook
