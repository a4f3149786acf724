/*
 * Turns attribute strings into integers, flags and name parts, parsing afresh on each call. A bad
 * or absent number throws AttributeError, while flags and name parts fall back to a default.
 */
#include "talebook/attribute_commands.h"

#include <string>

#include "common/numbers.h"

namespace talebook {
namespace {

std::int32_t toInt32(std::string_view attribute, const std::optional<std::string_view>& value,
                     std::string_view number) {
    // `number` may be just a part of `value`; the error quotes the whole attribute. Callers pass
    // "" for an absent one, so the missing case is told apart after parsing fails.
    if (const auto result = common::parseInt32(number)) return *result;
    if (!value) throw AttributeError("attribute \"" + std::string(attribute) + "\" is missing");
    throw AttributeError("attribute \"" + std::string(attribute) + "\" is not a 32-bit integer: \"" +
                         std::string(*value) + "\"");
}

std::int32_t position(const AttributeCommand& command, std::string_view attribute) {
    const auto value = command.getAttribute(attribute);
    const std::string_view text = value.value_or("");
    // "120,40" gives "120"; without a comma find returns npos and substr keeps the whole text.
    return toInt32(attribute, value, text.substr(0, text.find(',')));
}

// The parts of "name" split at ":": index 0 is the scope, 1 the variable.
std::string namePart(const TBLet& let, std::size_t index) {
    std::string_view rest = let.name().value_or("");
    // Each round drops one part: for "save:i10", index 1 leaves "i10".
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
    return std::string(rest.substr(0, rest.find(':')));
}

}  // namespace

std::int32_t Fg::tatePos() const { return position(*this, "tate_pos"); }
std::int32_t Fg::yokoPos() const { return position(*this, "yoko_pos"); }

// Looks at presence alone: "abc" passes here, yet tatePos() throws on it.
bool Fg::hasPos() const {
    const auto tate = getAttribute("tate_pos");
    const auto yoko = getAttribute("yoko_pos");
    return tate && !tate->empty() && yoko && !yoko->empty();
}

bool Audio::loop() const { return getAttribute("loop") == "true"; }
bool Audio::autoplay() const { return getAttribute("autoplay") == "true"; }

std::string TBLet::scope() const { return namePart(*this, 0); }
std::string TBLet::variable() const { return namePart(*this, 1); }
// An absent optional compares unequal to any string, which makes true the default.
bool TBLet::calc() const { return getAttribute("calc") != "false"; }

std::int32_t Input::maxlength() const {
    const auto value = getAttribute("maxlength");
    return toInt32("maxlength", value, value.value_or(""));
}

}  // namespace talebook
