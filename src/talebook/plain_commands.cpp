/*
 * Writes a tb_nop element with its text and, through the null argument, no attributes.
 */
#include "talebook/plain_commands.h"

#include "talebook/command_forms.h"

namespace talebook {

void TBNop::appendCompact(std::string& out) const { appendElementWithText(out, elementName(), nullptr, text_); }

}  // namespace talebook
