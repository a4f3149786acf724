#pragma once
// Choices and text input: select, input and caption.
#include <functional>
#include <memory>

#include "sceneport/run.h"
#include "sceneport/token_stream.h"
#include "talebook/commands.h"

namespace sceneport {

// A Nav with one link per choice; the driver gives it its heading.
talebook::CommandPtr convertSelect(TokenStream& stream, ForwardRun& run);
// The links of the choices, handed to `add` one by one as they are read, so
// that a long choice block need not be held whole.
void readChoices(TokenStream& stream, ForwardRun& run,
                 const std::function<void(std::shared_ptr<talebook::A>)>& add);
talebook::CommandPtr convertInput(TokenStream& stream, ForwardRun& run);
// Changes the run's caption option; a TBNop (a Blank with nonop).
talebook::CommandPtr convertCaption(TokenStream& stream, ForwardRun& run);

}  // namespace sceneport
