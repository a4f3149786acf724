#pragma once
// Commands written as one empty element whose attributes say everything:
// pictures, sounds, videos, line breaks, waits, variables, traces and input.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "talebook/command.h"

namespace talebook {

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

}  // namespace talebook
