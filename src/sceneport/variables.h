#pragma once
// Variables, assignments and jumps: the document naming of script variables,
// and the handlers of mov, inc, dec, if, goto and tablegoto.
#include <optional>
#include <string>
#include <string_view>

#include "sceneport/run.h"
#include "sceneport/token_stream.h"
#include "talebook/commands.h"

namespace sceneport {

// "%10" -> "save:i10", "$5" -> "save:s5", "%250" -> "sys:i250".
std::string variableName(std::string_view token, const nscr::Aliases& aliases);
// "'" + unquoted literal + "'".
std::string expressionString(std::string_view literal);
// "*name" -> "#name".
std::string labelHref(std::string_view label);

talebook::CommandPtr convertMov(TokenStream& stream, ForwardRun& run);
talebook::CommandPtr convertIncDec(TokenStream& stream, ForwardRun& run);
talebook::CommandPtr convertIf(TokenStream& stream, ForwardRun& run);
// The condition is absent for the plain "goto" word.
talebook::CommandPtr convertGoto(TokenStream& stream, ForwardRun& run,
                                 std::optional<std::string> condition = std::nullopt);
talebook::CommandList convertTablegoto(TokenStream& stream, ForwardRun& run);

}  // namespace sceneport
