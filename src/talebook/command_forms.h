#pragma once
// The written forms the command classes share (internal to the commands).
#include <string>
#include <string_view>

#include "talebook/command.h"

namespace talebook {

// One line holding `text`, indented for indent value `indent`.
void writeLine(LineWriter& writer, unsigned indent, std::string_view text);

}  // namespace talebook
