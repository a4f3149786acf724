/*
 * Turns the parameters of picture, sound, video and wait statements into document commands. A
 * handler takes its parameters from the token stream, throws ConversionError when they do not fit,
 * and otherwise fills the attributes of a command obtained from `run.commands`. Picture handlers
 * share one path: the parameters up to the effect, an optional duration, then the time in seconds,
 * which falls back on the effect table in `run`. Sounds meet in makeAudio and waits in
 * waitCommand, so statement variants differ only in the arguments they pass there.
 */
#include "sceneport/media.h"

#include <cstdint>

#include "import/nscr/alias_tables.h"
#include "import/nscr/quoting.h"
#include "sceneport/refusal_messages.h"
#include "talebook/correspondences.h"

namespace sceneport {

namespace {

using refusal::badParameters;
constexpr const char* badPosition = "不正な位置です:";

// A picture command's parameters after the position word, if any.
struct PictureParams {
    // The effect number as read; it is also the key looked up in the effect table when no duration
    // follows.
    std::string_view effect;
    // Empty when the statement gives no duration of its own, which is different from a duration of
    // zero.
    std::optional<std::string_view> duration;
};

// Reads the parameters up to the effect with `read` (which gets the effect
// output), then the duration when a number follows; when none does, the
// stream stands just after the effect.
template <typename Read>
PictureParams readPictureParams(TokenStream& stream, Read read) {
    PictureParams params;
    if (!read(params.effect)) throw ConversionError(badParameters);
    // Marked only after `read` has succeeded, so that the reset below gives up the search for a
    // duration but not the parameters already read.
    stream.mark();
    if (stream.hasNextValue()) {
        if (const std::optional<std::string_view> duration = stream.nextText(TokenType::number)) {
            params.duration = *duration;
            return params;
        }
    }
    stream.reset();
    return params;
}

// The explicit duration wins over the one the effect was defined with.
std::optional<std::string> pictureSeconds(const ForwardRun& run, const PictureParams& params) {
    std::optional<std::string_view> duration = params.duration;
    if (!duration) duration = effectDuration(run, params.effect);
    // No duration from either source means that the caller writes no "time" attribute, or for a
    // background picks another command.
    if (!duration) return std::nullopt;
    return talebook::secondsText(*duration);
}

// A view into the statement's line, which outlives the command's making.
std::string_view readFile(TokenStream& stream) {
    std::string_view file;
    if (!readParams(stream, {{TokenType::stringLiteral, &file}})) throw ConversionError(badParameters);
    return nscr::unquoted(file);
}

// "white" or "black" in any letter case.
bool isColourWord(std::string_view word) {
    // Both colour words have five letters, so words of other lengths are turned away before a
    // lower-case copy is made.
    if (word.size() != 5) return false;
    const std::string lower = nscr::toLowerAscii(word);
    return lower == "white" || lower == "black";
}

// A number below ten as text, without a string made for it: a layer (0 to 2)
// and a picture's place on it (1 to 3).
std::string_view digit(std::size_t number) { return std::string_view("0123456789").substr(number, 1); }

// Names the layer but sets no "src": that is what sets a cleared layer apart from the picture
// convertLd puts there.
std::shared_ptr<talebook::Fg> clearLayer(ForwardRun& run, std::size_t layer,
                                         const std::optional<std::string>& seconds) {
    auto fg = run.commands.reuse<talebook::Fg>();
    {
        auto attributes = fg->attributes.refill();
        attributes.set("id", digit(layer));
        if (seconds) attributes.set("time", *seconds);
    }
    return fg;
}

talebook::CommandPtr makeAudio(ForwardRun& run, std::optional<std::string_view> id, std::string_view file,
                               bool loop) {
    auto audio = run.commands.reuse<talebook::Audio>();
    {
        auto attributes = audio->attributes.refill();
        // Without an id the attribute is left out altogether, not written empty; "loop" and
        // "autoplay" are written in either case.
        if (id) attributes.set("id", *id);
        attributes.set("src", file);
        attributes.set("loop", loop ? "true" : "false");
        attributes.set("autoplay", "true");
    }
    return audio;
}

}  // namespace

std::optional<std::string_view> effectDuration(const ForwardRun& run, std::string_view effect) {
    // Leaves before a string is made for the key, which the lookup below needs.
    if (run.effectTable.empty()) return std::nullopt;
    auto entry = run.effectTable.find(std::string(effect));
    // Only an entry of exactly two items counts, and its second item is the duration. An effect
    // whose entry has any other size is treated like an undefined one.
    if (entry == run.effectTable.end() || entry->second.size() != 2) return std::nullopt;
    return entry->second[1];
}

talebook::CommandPtr convertBg(TokenStream& stream, ForwardRun& run) {
    std::string_view file;
    // The lambda fills `file` as a side effect, so `file` may be read only after this call has
    // returned.
    PictureParams params = readPictureParams(stream, [&](std::string_view& effect) {
        return readParams(stream, {{TokenType::stringLiteral, &file}, {TokenType::number, &effect}});
    });
    std::optional<std::string> seconds = pictureSeconds(run, params);

    const std::string_view src = nscr::unquoted(file);
    // The duration decides the kind of command. With effect 10 absent from the table, a picture
    // with effect 10 alone becomes an Img without a time, while effect 10 followed by 500 becomes
    // an Fg timed from the 500. Both carry the id "bg".
    if (!seconds) {
        auto img = run.commands.reuse<talebook::Img>();
        {
            auto attributes = img->attributes.refill();
            attributes.set("id", "bg");
            attributes.set("src", src);
        }
        return img;
    }
    auto fg = run.commands.reuse<talebook::Fg>();
    {
        auto attributes = fg->attributes.refill();
        attributes.set("id", "bg");
        attributes.set("src", src);
        attributes.set("time", *seconds);
    }
    return fg;
}

std::optional<std::string> readBackgroundColour(TokenStream& stream) {
    stream.mark();
    if (stream.hasValue()) {
        const Token first = stream.peek();
        // The alias lookup comes last, so it is made only for a symbol that already reads as a
        // colour word.
        const bool colourWord = first.type == TokenType::symbol && isColourWord(first.text) &&
                                nscr::lookupStrAlias(stream.aliases(), first.text).empty();
        if (first.type == TokenType::color || colourWord) {
            // The token was only peeked at until now; it is taken once it is known to be a colour.
            // The case is kept, so "White" comes back as "White".
            stream.next();
            return std::string(first.text);
        }
    }
    stream.reset();
    return std::nullopt;
}

talebook::CommandPtr convertLd(TokenStream& stream, ForwardRun& run) {
    std::string_view position;
    std::string_view file;
    PictureParams params = readPictureParams(stream, [&](std::string_view& effect) {
        return readParams(stream, {{TokenType::symbol, &position},
                                   {TokenType::stringLiteral, &file},
                                   {TokenType::number, &effect}});
    });
    // Checked after the whole parameter list, so a statement with both faults is refused for its
    // parameters, not for its position.
    std::optional<std::size_t> layer = talebook::layerOfLetter(position);
    if (!layer) throw ConversionError(badPosition + std::string(position));

    const std::optional<std::string> seconds = pictureSeconds(run, params);
    auto fg = run.commands.reuse<talebook::Fg>();
    {
        auto attributes = fg->attributes.refill();
        attributes.set("id", digit(*layer));
        attributes.set("src", nscr::unquoted(file));
        // Layers count from 0 but this place counts from 1: layer 0 gives "1" and layer 2 gives
        // "3". The same layer, not shifted, indexes the position table below.
        attributes.set("tate_pos", digit(*layer + 1));
        attributes.set("yoko_pos", run.positionTable[*layer]);
        if (seconds) attributes.set("time", *seconds);
    }
    return fg;
}

void convertCl(TokenStream& stream, ForwardRun& run, talebook::CommandList& result) {
    std::string_view position;
    PictureParams params = readPictureParams(stream, [&](std::string_view& effect) {
        return readParams(stream, {{TokenType::symbol, &position}, {TokenType::number, &effect}});
    });
    std::optional<std::size_t> layer = talebook::layerOfLetter(position);
    // "a" names no single layer, so it has to be let through here to reach the loop at the end.
    // Both refusals come before the first push_back, so a refused statement adds nothing to
    // `result`.
    if (!layer && position != "a") throw ConversionError(badPosition + std::string(position));

    std::optional<std::string> seconds = pictureSeconds(run, params);
    if (layer) {
        result.push_back(clearLayer(run, *layer, seconds));
        return;
    }
    // The three commands share one time and are appended in layer order, 0 to 2.
    for (std::size_t each = 0; each < 3; ++each) result.push_back(clearLayer(run, each, seconds));
}

talebook::CommandPtr convertBgm(TokenStream& stream, ForwardRun& run) {
    return makeAudio(run, "bgm", readFile(stream), true);
}

namespace {

// Passes no id, unlike background music and channel sounds.
talebook::CommandPtr soundEffect(TokenStream& stream, ForwardRun& run, bool loop) {
    return makeAudio(run, std::nullopt, readFile(stream), loop);
}

// The channel number becomes the audio's id as read, so channel 1 gives the id "1".
talebook::CommandPtr channelSound(TokenStream& stream, ForwardRun& run, bool loop) {
    std::string_view channel;
    std::string_view file;
    if (!readParams(stream, {{TokenType::number, &channel}, {TokenType::stringLiteral, &file}})) {
        throw ConversionError(badParameters);
    }
    return makeAudio(run, channel, nscr::unquoted(file), loop);
}

}  // namespace

talebook::CommandPtr convertWave(TokenStream& stream, ForwardRun& run) { return soundEffect(stream, run, false); }

talebook::CommandPtr convertWaveloop(TokenStream& stream, ForwardRun& run) { return soundEffect(stream, run, true); }

talebook::CommandPtr convertDwave(TokenStream& stream, ForwardRun& run) { return channelSound(stream, run, false); }

talebook::CommandPtr convertDwaveloop(TokenStream& stream, ForwardRun& run) {
    return channelSound(stream, run, true);
}

talebook::CommandPtr convertMovie(TokenStream& stream, ForwardRun& run) {
    auto video = run.commands.make<talebook::Video>();
    video->attributes.set("src", readFile(stream));
    return video;
}

namespace {

// Takes milliseconds as text, so that the wait statement and the waits in message text give the
// same command: "500" waits half a second from either.
talebook::CommandPtr waitCommand(ForwardRun& run, std::string_view milliseconds) {
    const std::string seconds = talebook::secondsText(milliseconds);
    auto wait = run.commands.reuse<talebook::TBWait>();
    wait->attributes.refill().set("time", seconds);
    return wait;
}

}  // namespace

talebook::CommandPtr convertWait(TokenStream& stream, ForwardRun& run) {
    std::string_view duration;
    if (!readParams(stream, {{TokenType::number, &duration}})) throw ConversionError(badParameters);
    return waitCommand(run, duration);
}

talebook::CommandPtr convertTextWait(ForwardRun& run, std::string_view control) {
    // The tokenizer admits digits after "!w", "!d" and "!s" only.
    const bool timed = control.size() > 2 && (control[1] == 'w' || control[1] == 'd');
    // The length test comes first, which keeps the look at the second character in range and
    // demands at least one digit. For "!w500" the second character is 'w' and the text from index
    // 2 on is "500"; "!s60" fails on its letter. Callers must expect the null.
    if (!timed) return nullptr;
    return waitCommand(run, control.substr(2));
}

}  // namespace sceneport
