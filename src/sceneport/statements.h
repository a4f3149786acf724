#pragma once
// A body line's statements into commands, through the table of command words.
#include "import/nscr/token.h"
#include "sceneport/run.h"
#include "talebook/command.h"

namespace sceneport {

// One body line into its commands (`result` is emptied first). Parameters a
// handler leaves unread go on through the loop, so a word after a ":" is the
// next statement. Returns whether commands after a condition were left out.
bool convertStatements(const nscr::TokenList& tokens, ForwardRun& run, talebook::CommandList& result);

}  // namespace sceneport
