#pragma once
// Jumps: the handlers of if, goto and tablegoto, which become links, and the
// conditions that guard them.
#include <functional>
#include <string_view>

#include "sceneport/run.h"
#include "sceneport/token_stream.h"
#include "talebook/commands.h"

namespace sceneport {

talebook::CommandPtr convertIf(TokenStream& stream, ForwardRun& run);
// The condition is empty for the plain "goto" word.
talebook::CommandPtr convertGoto(TokenStream& stream, ForwardRun& run, std::string_view condition = {});
talebook::CommandList convertTablegoto(TokenStream& stream, ForwardRun& run);
// The same, handing each link to `add` as it is made, so that a long list of
// labels is never held as links. The parameters are checked before the first
// link: a tablegoto that is refused hands over nothing.
void convertTablegoto(TokenStream& stream, ForwardRun& run, const std::function<void(talebook::CommandPtr)>& add);

}  // namespace sceneport
