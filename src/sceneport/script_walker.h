#pragma once
// The three sections of a script (definition, waiting for "*start", body),
// walked line by line into a command sink.
#include <cstddef>

#include "import/nscr/token.h"
#include "sceneport/command_sinks.h"
#include "sceneport/run.h"
#include "talebook/command.h"
#include "talebook/document.h"
#include "talebook/nav.h"

namespace sceneport {

// The three sections of a script, walked line by line. The commands of the
// last body line stay with the walker, since a choice block on the next line
// may take that line as its heading and remove them; everything before them
// is final and goes to the sink.
class ScriptWalker {
public:
    ScriptWalker(ForwardRun& run, CommandSink& sink) : run_(run), sink_(sink) {}

    // `lineNumber` counts from 1; warnings name it.
    void handle(const nscr::TokenList& tokens, std::size_t lineNumber);

    // Hands over what is left; a script without a body gives only settings.
    void finish();

private:
    enum class State { definition, waitingForStart, body };

    void definitionLine(const nscr::TokenList& tokens);
    void startLine(const nscr::TokenList& tokens);
    void bodyLine(const nscr::TokenList& tokens, std::size_t lineNumber);

    // A choice block takes the text line just before it as its heading (that
    // line is then not written on its own: returns true), or the run's caption.
    bool giveHeading(talebook::Nav& nav);

    void startSink();
    void add(talebook::CommandPtr command);
    void addPrevious();

    ForwardRun& run_;
    CommandSink& sink_;
    // Receives the definition section's settings.
    talebook::TalebookBuilder builder_;
    bool sinkStarted_ = false;
    State state_ = State::definition;
    talebook::CommandList previousCommands_;
    talebook::CommandList currentCommands_;
};

}  // namespace sceneport
