#pragma once
// The written forms the command classes share (internal to the commands).
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "talebook/command.h"

namespace talebook {

// The lines the command writes, collected for toLines.
std::vector<std::string> collectLines(const Command& command, unsigned indent);

void writeLine(LineWriter& writer, unsigned indent, std::string_view text);

// setAttribute for each entry in order, which for these classes (none of
// them overrides it) is a copy of the whole map.
template <class T>
std::shared_ptr<T> withAttributes(Attributes attributes) {
    auto command = std::make_shared<T>();
    command->attributes = std::move(attributes);
    return command;
}

template <class T>
std::shared_ptr<T> fromStartTag(const Tag& tag) {
    return withAttributes<T>(tag.attributes);
}

// "<name" + attributes, then " />" or the escaped text and the end tag.
void appendElementWithText(std::string& out, std::string_view name, const Attributes* attributes,
                           std::string_view text);

Element elementWithText(std::string_view name, const Attributes& attributes, const std::string& text);

// An element whose only child is a text node, or none when the text is empty.
Element textElement(std::string_view name, const std::string& text);

}  // namespace talebook
