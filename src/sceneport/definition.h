#pragma once
// The definition section of a script (up to "game"): document settings from
// reserved string aliases, the alias and effect tables, and underline; and the
// standing-picture position table filled at "*start".
#include <string_view>

#include "sceneport/run.h"
#include "sceneport/token_stream.h"
#include "talebook/document.h"

namespace sceneport {

// Handles one definition-section line; true when it was the "game" command.
bool handleDefinitionLine(TokenStream& stream, ForwardRun& run, talebook::TalebookBuilder& builder);

// Whether a definition-section line that begins with this command word gives
// the document anything (every other word is left out).
bool isDefinitionWord(std::string_view word);

// Fills the position codes of "l", "c", "r" from the run's underline value.
void fillPositionTable(ForwardRun& run);

}  // namespace sceneport
