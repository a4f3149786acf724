#pragma once
// Variables and assignments: the document naming of script variables and
// labels, and the handlers of mov, inc and dec.
#include <string>
#include <string_view>

#include "sceneport/run.h"
#include "sceneport/token_stream.h"
#include "talebook/commands.h"

namespace sceneport {

// A script variable as the document names it, in its two pieces: where it
// lives and its type ("save:i", "save:s", "sys:i" or "sys:s"), then its index.
// Callers append the pieces or set an attribute from them, where a string
// made for every variable read would cost more than the reading.
struct VariableName {
    std::string_view start;
    std::string_view index;  // a view of the token or of the alias tables

    void appendTo(std::string& text) const {
        text += start;
        text += index;
    }
    std::string text() const {
        std::string joined(start);
        joined += index;
        return joined;
    }
};

// "%10" -> "save:i10", "$5" -> "save:s5", "%250" -> "sys:i250".
VariableName variableName(std::string_view token, const nscr::Aliases& aliases);
// "'" + unquoted literal + "'".
std::string expressionString(std::string_view literal);
// "*name" -> "#name".
std::string labelHref(std::string_view label);
// The same in its two pieces, "#" and "name", for an attribute to be set
// from without a string made for it.
inline constexpr std::string_view hrefMark = "#";
// The name is the label without its first character, the "*" of a label
// reference. A string alias may name a label without one, and its first
// character may then take more than one byte: all of them go, so that the
// name is still whole characters.
inline std::string_view hrefName(std::string_view label) {
    if (label.empty()) return label;
    const auto lead = static_cast<unsigned char>(label.front());
    const std::size_t first = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return label.substr(first < label.size() ? first : label.size());
}

talebook::CommandPtr convertMov(TokenStream& stream, ForwardRun& run);
talebook::CommandPtr convertInc(TokenStream& stream, ForwardRun& run);
talebook::CommandPtr convertDec(TokenStream& stream, ForwardRun& run);

}  // namespace sceneport
