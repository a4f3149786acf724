#pragma once
// Helpers of the forward converter's unit tests: a short, writer-independent
// description of document commands, so that a case table can state what a
// script line must give.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "talebook/commands.h"

namespace sceneport::testing {

// "[a=1 b=2]" with the names sorted, so that a case does not depend on the
// order in which a handler set them; "" without attributes.
inline std::string describeAttributes(const talebook::Attributes& attributes) {
    std::vector<std::string> entries;
    for (const auto& [name, value] : attributes) entries.push_back(std::string(name) + "=" + std::string(value));
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const auto& entry : entries) {
        text += text.empty() ? "[" : " ";
        text += entry;
    }
    return text.empty() ? text : text + "]";
}

// "Text(x)", "Ruby(base/reading)", "TBNop(x)", "Blank", "Nav{H1(t) A[href=#a](x)}",
// and the element name with its attributes for the other classes ("br",
// "br[id=a]", "img[id=bg src=a.png]").
inline std::string describe(const talebook::Command& command) {
    using namespace talebook;
    if (auto* text = dynamic_cast<const Text*>(&command)) return "Text(" + text->text() + ")";
    if (auto* ruby = dynamic_cast<const Ruby*>(&command)) return "Ruby(" + ruby->base + "/" + ruby->reading + ")";
    if (auto* nop = dynamic_cast<const TBNop*>(&command)) return "TBNop(" + nop->text() + ")";
    if (dynamic_cast<const Blank*>(&command)) return "Blank";
    if (auto* h1 = dynamic_cast<const H1*>(&command))
        return "H1" + describeAttributes(h1->attributes) + "(" + h1->text() + ")";
    if (auto* a = dynamic_cast<const A*>(&command))
        return "A" + describeAttributes(a->attributes) + "(" + a->text() + ")";
    if (auto* nav = dynamic_cast<const Nav*>(&command)) {
        std::string text = "Nav{";
        std::string_view separator;
        if (nav->heading) {
            text += describe(*nav->heading);
            separator = " ";
        }
        for (const auto& link : nav->links) {
            text += separator;
            text += describe(*link);
            separator = " ";
        }
        return text + "}";
    }
    std::string name(command.elementName());
    if (auto* withAttributes = dynamic_cast<const AttributeCommand*>(&command))
        name += describeAttributes(withAttributes->attributes);
    return name;
}

inline std::string describe(const talebook::CommandList& commands) {
    std::string text;
    for (const auto& command : commands) {
        if (!text.empty()) text += " ";
        text += describe(*command);
    }
    return text;
}

}  // namespace sceneport::testing
