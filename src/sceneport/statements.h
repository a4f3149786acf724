#pragma once
// A body line's statements into commands, through the table of command words.
#include <cstddef>
#include <vector>

#include "import/nscr/token.h"
#include "sceneport/dropped_tally.h"
#include "sceneport/run.h"
#include "talebook/command.h"

namespace sceneport {

// Offered a line's commands after each of its statements that leaves at
// least offerFrom() of them (and while a long statement makes them): every
// command but the last is then complete (text that follows may still join the
// last), so the commands before it may be moved out of the list. A choice
// block is offered after each of its links while it is last, alone or not:
// the links it holds then are complete.
class CompleteCommands {
public:
    virtual ~CompleteCommands() = default;
    virtual void offer(talebook::CommandList& commands) = 0;
    // Fewer commands than this are not worth a call: told apart before it.
    std::size_t offerFrom() const { return offerFrom_; }

protected:
    explicit CompleteCommands(std::size_t offerFrom) : offerFrom_(offerFrom) {}
    void setOfferFrom(std::size_t count) { offerFrom_ = count; }

private:
    std::size_t offerFrom_;
};

// One body line into its commands, appended to `result`. Parameters a
// handler leaves unread go on through the loop, so a word after a ":" is the
// next statement. Returns whether commands after a condition were left out.
// What the line leaves out without an error goes to `drops`: a word that is
// no command, and half-width text inside Japanese text. Both are to be empty
// (the walker's are at every line: emptying them here cost every line).
// `textStatements` is room that serves every line. `complete` is offered the
// commands as they come.
bool convertStatements(const nscr::LineTokens& tokens, ForwardRun& run, talebook::CommandList& result,
                       LineDrops& drops, std::vector<bool>& textStatements, CompleteCommands& complete);

}  // namespace sceneport
