#pragma once
// Choices and text input: select, input and caption.
#include <memory>

#include "sceneport/run.h"
#include "sceneport/token_stream.h"
#include "talebook/commands.h"

namespace sceneport {

// A Nav with one link per choice; the driver gives it its heading.
talebook::CommandPtr convertSelect(TokenStream& stream, ForwardRun& run);
// One choice into its link: its text, then "," and the label it jumps to.
std::shared_ptr<talebook::A> readChoice(TokenStream& stream, ForwardRun& run);
// Refuses a statement that gives no choice.
void requireChoice(TokenStream& stream);
// The links of the choices, handed to `add` one by one as they are read, so
// that a long choice block need not be held whole. Here, so that `add` is
// inlined into the loop, where a function object cost a call for each link.
template <class Add>
void readChoices(TokenStream& stream, ForwardRun& run, Add add) {
    requireChoice(stream);
    do {
        add(readChoice(stream, run));
    } while (stream.hasNextValue());
}
talebook::CommandPtr convertInput(TokenStream& stream, ForwardRun& run);
// Changes the run's caption option; a TBNop (a Blank with nonop).
talebook::CommandPtr convertCaption(TokenStream& stream, ForwardRun& run);

}  // namespace sceneport
