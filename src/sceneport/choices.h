#pragma once
// Choices and text input: select, input and caption.
#include "sceneport/run.h"
#include "sceneport/token_stream.h"
#include "talebook/commands.h"

namespace sceneport {

// A Nav with one link per choice; the driver gives it its heading.
talebook::CommandPtr convertSelect(TokenStream& stream, ForwardRun& run);
talebook::CommandPtr convertInput(TokenStream& stream, ForwardRun& run);
// Changes the run's caption option; a TBNop (a Blank with nonop).
talebook::CommandPtr convertCaption(TokenStream& stream, ForwardRun& run);

}  // namespace sceneport
