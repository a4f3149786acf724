#pragma once
// The elements of a contents division that are commands, and the command made
// from a closed element's tag.
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

#include "talebook/command.h"

namespace talebook {

enum class CommandElement {
    none, tbStopbgm, img, fg, audio, br, tbClose, tbWait, video, tbLet, tbTrace, tbNop,
    tbStopAllse, input, a
};

// The command element of that name, or none.
CommandElement commandElement(std::string_view name);

// An element handed to an end action: its start tag and the span of its
// content. The text is decoded only when an action asks for it.
struct ClosedElement {
    const Tag& tag;
    std::size_t contentBegin;
    std::size_t contentEnd;
    // The tag itself when nothing reads it afterwards (an empty tag), so that
    // a command may take its attributes instead of copying them.
    Tag* spent = nullptr;
};

}  // namespace talebook
