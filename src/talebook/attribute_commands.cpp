#include "talebook/attribute_commands.h"

#include "common/numbers.h"
#include "talebook/command_forms.h"
#include "talebook/contents_visitor.h"

namespace talebook {
namespace {

std::int32_t toInt32(std::string_view attribute, const std::optional<std::string_view>& value,
                     std::string_view number) {
    if (const auto result = common::parseInt32(number)) return *result;
    if (!value) throw AttributeError("attribute \"" + std::string(attribute) + "\" is missing");
    throw AttributeError("attribute \"" + std::string(attribute) + "\" is not a 32-bit integer: \"" +
                         std::string(*value) + "\"");
}

std::int32_t position(const AttributeCommand& command, std::string_view attribute) {
    const auto value = command.getAttribute(attribute);
    const std::string_view text = value.value_or("");
    return toInt32(attribute, value, text.substr(0, text.find(',')));
}

// The parts of "name" split at ":": index 0 is the scope, 1 the variable.
std::string namePart(const TBLet& let, std::size_t index) {
    std::string_view rest = let.name().value_or("");
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
    return std::string(rest.substr(0, rest.find(':')));
}

}  // namespace

std::shared_ptr<Img> Img::create(Attributes attributes) { return withAttributes<Img>(std::move(attributes)); }
std::shared_ptr<Img> Img::fromTag(const Tag& tag) { return fromStartTag<Img>(tag); }
void Img::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

std::shared_ptr<Fg> Fg::create(Attributes attributes) { return withAttributes<Fg>(std::move(attributes)); }
std::shared_ptr<Fg> Fg::fromTag(const Tag& tag) { return fromStartTag<Fg>(tag); }
void Fg::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }
std::int32_t Fg::tatePos() const { return position(*this, "tate_pos"); }
std::int32_t Fg::yokoPos() const { return position(*this, "yoko_pos"); }

bool Fg::hasPos() const {
    const auto tate = getAttribute("tate_pos");
    const auto yoko = getAttribute("yoko_pos");
    return tate && !tate->empty() && yoko && !yoko->empty();
}

std::shared_ptr<Audio> Audio::create(Attributes attributes) { return withAttributes<Audio>(std::move(attributes)); }
std::shared_ptr<Audio> Audio::fromTag(const Tag& tag) { return fromStartTag<Audio>(tag); }
void Audio::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }
bool Audio::loop() const { return getAttribute("loop") == "true"; }
bool Audio::autoplay() const { return getAttribute("autoplay") == "true"; }

std::shared_ptr<Br> Br::create(Attributes attributes) { return withAttributes<Br>(std::move(attributes)); }
std::shared_ptr<Br> Br::fromTag(const Tag& tag) { return fromStartTag<Br>(tag); }
void Br::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

std::shared_ptr<TBWait> TBWait::create(Attributes attributes) { return withAttributes<TBWait>(std::move(attributes)); }
std::shared_ptr<TBWait> TBWait::fromTag(const Tag& tag) { return fromStartTag<TBWait>(tag); }
void TBWait::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

std::shared_ptr<Video> Video::create(Attributes attributes) { return withAttributes<Video>(std::move(attributes)); }
std::shared_ptr<Video> Video::fromTag(const Tag& tag) { return fromStartTag<Video>(tag); }
void Video::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

std::shared_ptr<TBLet> TBLet::create(Attributes attributes) { return withAttributes<TBLet>(std::move(attributes)); }
std::shared_ptr<TBLet> TBLet::fromTag(const Tag& tag) { return fromStartTag<TBLet>(tag); }
void TBLet::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }
std::string TBLet::scope() const { return namePart(*this, 0); }
std::string TBLet::variable() const { return namePart(*this, 1); }
bool TBLet::calc() const { return getAttribute("calc") != "false"; }

std::shared_ptr<TBTrace> TBTrace::fromTag(const Tag& tag) { return fromStartTag<TBTrace>(tag); }
void TBTrace::accept(ContentsVisitor&) const {}

std::shared_ptr<Input> Input::create(Attributes attributes) { return withAttributes<Input>(std::move(attributes)); }
std::shared_ptr<Input> Input::fromTag(const Tag& tag) { return fromStartTag<Input>(tag); }
void Input::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

std::int32_t Input::maxlength() const {
    const auto value = getAttribute("maxlength");
    return toInt32("maxlength", value, value.value_or(""));
}

}  // namespace talebook
