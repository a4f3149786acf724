/*
 * Holds the writing of the one plain command that carries text, delegating to the shared element
 * form.
 */
#include "talebook/plain_commands.h"

#include "talebook/command_forms.h"

namespace talebook {

void TBNop::appendLine(DocumentText& out, std::string_view lineStart) const {
    appendElementWithText(out, lineStart, elementName(), nullptr, text_);
}

}  // namespace talebook
