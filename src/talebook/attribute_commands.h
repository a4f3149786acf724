#pragma once
// Commands written as one empty element whose attributes say everything:
// pictures, sounds, videos, line breaks, waits, variables, traces and input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "talebook/command.h"

namespace talebook {

class Img final : public AttributeCommandOf<Img, "img"> {
public:
    std::optional<std::string_view> id() const { return getAttribute("id"); }
    std::optional<std::string_view> src() const { return getAttribute("src"); }
};

class Fg final : public AttributeCommandOf<Fg, "fg"> {
public:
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

class Audio final : public AttributeCommandOf<Audio, "audio"> {
public:
    std::optional<std::string_view> id() const { return getAttribute("id"); }
    std::optional<std::string_view> src() const { return getAttribute("src"); }
    bool loop() const;      // exactly "true"
    bool autoplay() const;  // exactly "true"
};

class Br final : public AttributeCommandOf<Br, "br"> {
public:
    static constexpr CommandKind commandKind = CommandKind::br;
    std::optional<std::string_view> id() const { return getAttribute("id"); }
};

class TBWait final : public AttributeCommandOf<TBWait, "tb_wait"> {
public:
    std::optional<std::string_view> time() const { return getAttribute("time"); }
};

class Video final : public AttributeCommandOf<Video, "video"> {
public:
    std::optional<std::string_view> src() const { return getAttribute("src"); }
};

class TBLet final : public AttributeCommandOf<TBLet, "tb_let"> {
public:
    // "name" split at ":": scope is the first part (the whole name when it
    // has no ":"), variable the second (empty when there is no such part).
    // Both are empty when "name" is absent.
    std::string scope() const;
    std::string variable() const;
    std::optional<std::string_view> name() const { return getAttribute("name"); }
    std::optional<std::string_view> text() const { return getAttribute("text"); }
    // False exactly when "calc" is "false"; absent counts as true.
    bool calc() const;
    // The listed names' values are summed in place, without an entry made
    // for each.
    std::size_t leastWrittenBytes() const {
        std::size_t bytes = attributes.listedValues().size();
        if (const common::OrderedMap* others = attributes.others())
            for (const auto& [attribute, value] : *others) bytes += value.size();
        return bytes;
    }
};

class TBTrace final : public AttributeCommandOf<TBTrace, "tb_trace"> {
public:
    // Accepting one does nothing: traces are not converted, so the visitor
    // has no visit for them.
    std::optional<std::string_view> text() const { return getAttribute("text"); }
};

class Input final : public AttributeCommandOf<Input, "input"> {
public:
    std::optional<std::string_view> title() const { return getAttribute("title"); }
    std::optional<std::string_view> name() const { return getAttribute("name"); }
    std::optional<std::string_view> placeholder() const { return getAttribute("placeholder"); }
    std::int32_t maxlength() const;  // AttributeError when not a 32-bit integer
};

}  // namespace talebook
