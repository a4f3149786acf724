#pragma once
// Commands written as one element without attributes: stopping the music,
// closing the window, stopping every sound effect, and a script line that
// has no counterpart (tb_nop, which keeps that line as its text).
#include <string>
#include <string_view>

#include "talebook/command.h"

namespace talebook {

class TBStopbgm final : public InlineCommand {
public:
    std::string_view elementName() const override { return "tb_stopbgm"; }
    Element toElement() const override;
    void accept(ContentsVisitor& visitor) const override;
};

class TBClose final : public InlineCommand {
public:
    std::string_view elementName() const override { return "tb_close"; }
    Element toElement() const override;
    void accept(ContentsVisitor& visitor) const override;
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

}  // namespace talebook
