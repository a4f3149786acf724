#pragma once
// A body line's statements into commands, through the table of command words.
#include <vector>

#include "import/nscr/token.h"
#include "sceneport/dropped_tally.h"
#include "sceneport/run.h"
#include "talebook/command.h"

namespace sceneport {

// One body line into its commands (`result` is emptied first). Parameters a
// handler leaves unread go on through the loop, so a word after a ":" is the
// next statement. Returns whether commands after a condition were left out.
// What the line leaves out without an error goes to `drops` (emptied
// first): a word that is no command, and half-width text inside Japanese
// text. `textStatements` is room that serves every line.
bool convertStatements(const nscr::LineTokens& tokens, ForwardRun& run, talebook::CommandList& result,
                       LineDrops& drops, std::vector<bool>& textStatements);

}  // namespace sceneport
