#pragma once
// Pictures, sound, video and waits: bg, ld, cl, bgm, wave(loop), dwave(loop),
// movie and wait. Each handler is called with the stream just after its word.
#include <optional>
#include <string>
#include <string_view>

#include "sceneport/run.h"
#include "sceneport/token_stream.h"
#include "talebook/commands.h"

namespace sceneport {

talebook::CommandPtr convertBg(TokenStream& stream, ForwardRun& run);
// A "bg" statement that shows one colour instead of a picture ("white",
// "black" or "#rrggbb", as its first parameter): the colour as written, the
// stream moved past it. None for any other statement, the stream untouched
// (a word that names a picture through a string alias is a picture).
std::optional<std::string> readBackgroundColour(TokenStream& stream);
talebook::CommandPtr convertLd(TokenStream& stream, ForwardRun& run);
// Appends a command for each layer cleared: one, or all three for "a".
void convertCl(TokenStream& stream, ForwardRun& run, talebook::CommandList& result);
talebook::CommandPtr convertBgm(TokenStream& stream, ForwardRun& run);
talebook::CommandPtr convertWave(TokenStream& stream, ForwardRun& run);
talebook::CommandPtr convertWaveloop(TokenStream& stream, ForwardRun& run);
talebook::CommandPtr convertDwave(TokenStream& stream, ForwardRun& run);
talebook::CommandPtr convertDwaveloop(TokenStream& stream, ForwardRun& run);
talebook::CommandPtr convertMovie(TokenStream& stream, ForwardRun& run);
talebook::CommandPtr convertWait(TokenStream& stream, ForwardRun& run);

// The waits written in message text, "!w500" and "!d500", give what "wait 500"
// gives; null for every other text control ("!s60" only sets the text speed).
talebook::CommandPtr convertTextWait(ForwardRun& run, std::string_view control);

// The duration the definition section gave to an effect number, if exactly
// one effect line defined it.
std::optional<std::string_view> effectDuration(const ForwardRun& run, std::string_view effect);

}  // namespace sceneport
