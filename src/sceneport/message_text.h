#pragma once
// Message text on a body line: text runs, ruby, variables shown in the text,
// comments and label definitions, with the line breaks at the end of a line.
#include "sceneport/run.h"
#include "sceneport/token_stream.h"
#include "talebook/commands.h"

namespace sceneport {

// Appends the commands for a message-text token (textRun, ruby, numVar,
// strVar, comment, label) just taken from the stream.
void convertMessageToken(const Token& token, TokenStream& stream, ForwardRun& run,
                         talebook::CommandList& result);

}  // namespace sceneport
