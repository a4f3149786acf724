/*
 * Turns the parameters of picture, sound, video and wait statements into document elements. A
 * statement's converter reads its parameters through readParams, throws ConversionError when they
 * do not fit, and puts what it read into the attributes of a new element. The picture converters
 * share one path: readPictureParams takes the effect and an optional duration, and pictureSeconds
 * settles the time. They only read the run, so its effect table and position table must be filled
 * before body lines come here.
 */
#include "sceneport/media.h"

#include <cstdint>

#include "import/nscr/alias_tables.h"
#include "import/nscr/quoting.h"
#include "sceneport/refusal_messages.h"
#include "talebook/correspondences.h"

namespace sceneport {

namespace {

using talebook::Attributes;

using refusal::badParameters;
// Ends in a colon because the position word that was refused is appended to it.
constexpr const char* badPosition = "不正な位置です:";

// A picture command's parameters after the position word, if any.
struct PictureParams {
    // Both members are views and own nothing: they must not outlive the text they were read from.
    std::string_view effect;
    std::optional<std::string_view> duration;
};

// Reads the parameters up to the effect with `read` (which gets the effect
// output), then the duration when a number follows; when none does, the
// stream stands just after the effect.
template <typename Read>
PictureParams readPictureParams(TokenStream& stream, Read read) {
    PictureParams params;
    if (!read(params.effect)) throw ConversionError(badParameters);
    // The mark is set only after the required parameters, so the reset below gives back just the
    // attempt at a duration. Set earlier, it would make the caller's statement read its file and
    // effect again.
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
    // With effect 10 defined with duration 500, "10,300" takes 300 and "10" alone takes 500. An
    // effect without a known duration gives none, and the callers then leave out the time
    // attribute.
    std::optional<std::string_view> duration = params.duration;
    if (!duration) duration = effectDuration(run, params.effect);
    if (!duration) return std::nullopt;
    return talebook::secondsText(*duration);
}

std::string readFile(TokenStream& stream) {
    std::string_view file;
    if (!readParams(stream, {{TokenType::stringLiteral, &file}})) throw ConversionError(badParameters);
    return nscr::unquote(file);
}

// "white" or "black" in any letter case.
bool isColourWord(std::string_view word) {
    // Both words have five letters, so other lengths are turned away before a lower-case copy is
    // made.
    if (word.size() != 5) return false;
    const std::string lower = nscr::toLowerAscii(word);
    return lower == "white" || lower == "black";
}

// The element names a layer but has no src, unlike the one convertLd makes for the same layer.
std::shared_ptr<talebook::Fg> clearLayer(std::size_t layer, const std::optional<std::string>& seconds) {
    Attributes attributes;
    attributes.set("id", std::to_string(layer));
    if (seconds) attributes.set("time", *seconds);
    return talebook::Fg::create(std::move(attributes));
}

talebook::CommandPtr makeAudio(std::optional<std::string> id, std::string file, bool loop) {
    Attributes attributes;
    // A plain sound effect has no id; music and channel sounds have one.
    if (id) attributes.set("id", std::move(*id));
    attributes.set("src", std::move(file));
    attributes.set("loop", loop ? "true" : "false");
    attributes.set("autoplay", "true");
    return talebook::Audio::create(std::move(attributes));
}

}  // namespace

std::optional<std::string_view> effectDuration(const ForwardRun& run, std::string_view effect) {
    // Skips building the string key that the lookup needs.
    if (run.effectTable.empty()) return std::nullopt;
    auto entry = run.effectTable.find(std::string(effect));
    // Each effect line adds two texts, so a number defined twice holds four and gives no duration
    // rather than an arbitrary one. The lookup compares text: "02" does not find an entry stored
    // under "2".
    if (entry == run.effectTable.end() || entry->second.size() != 2) return std::nullopt;
    // The view points into the run's table and holds only while that entry is unchanged.
    return entry->second[1];
}

talebook::CommandPtr convertBg(TokenStream& stream, const ForwardRun& run) {
    std::string_view file;
    // The lambda fills the file as a side effect, so it may be read only after this call returns.
    PictureParams params = readPictureParams(stream, [&](std::string_view& effect) {
        return readParams(stream, {{TokenType::stringLiteral, &file}, {TokenType::number, &effect}});
    });
    std::optional<std::string> seconds = pictureSeconds(run, params);

    Attributes attributes;
    attributes.set("id", "bg");
    attributes.set("src", nscr::unquote(file));
    // The duration chooses the element: without one the background is a plain Img, with one an Fg
    // that carries the time. Both keep the id "bg".
    if (!seconds) return talebook::Img::create(std::move(attributes));
    attributes.set("time", std::move(*seconds));
    return talebook::Fg::create(std::move(attributes));
}

std::optional<std::string> readBackgroundColour(TokenStream& stream) {
    stream.mark();
    if (stream.hasValue()) {
        // Held as a copy, since it is still used after the stream moves on.
        const Token first = stream.peek();
        // The alias lookup comes last, so it runs only for a symbol that already spells a colour.
        const bool colourWord = first.type == TokenType::symbol && isColourWord(first.text) &&
                                nscr::lookupStrAlias(stream.aliases(), first.text).empty();
        if (first.type == TokenType::color || colourWord) {
            stream.next();
            return std::string(first.text);
        }
    }
    // Puts the first parameter back, so that convertBg can still read it as a picture.
    stream.reset();
    return std::nullopt;
}

talebook::CommandPtr convertLd(TokenStream& stream, const ForwardRun& run) {
    std::string_view position;
    std::string_view file;
    PictureParams params = readPictureParams(stream, [&](std::string_view& effect) {
        return readParams(stream, {{TokenType::symbol, &position},
                                   {TokenType::stringLiteral, &file},
                                   {TokenType::number, &effect}});
    });
    std::optional<std::size_t> layer = talebook::layerOfLetter(position);
    if (!layer) throw ConversionError(badPosition + std::string(position));

    Attributes attributes;
    attributes.set("id", std::to_string(*layer));
    attributes.set("src", nscr::unquote(file));
    // The layer counts from 0 and tate_pos from 1: layer 2 gives id "2" and tate_pos "3". The same
    // layer indexes the three position codes, so it must stay below 3.
    attributes.set("tate_pos", std::to_string(*layer + 1));
    attributes.set("yoko_pos", run.positionTable[*layer]);
    if (std::optional<std::string> seconds = pictureSeconds(run, params)) {
        attributes.set("time", std::move(*seconds));
    }
    return talebook::Fg::create(std::move(attributes));
}

talebook::CommandList convertCl(TokenStream& stream, const ForwardRun& run) {
    std::string_view position;
    PictureParams params = readPictureParams(stream, [&](std::string_view& effect) {
        return readParams(stream, {{TokenType::symbol, &position}, {TokenType::number, &effect}});
    });
    std::optional<std::size_t> layer = talebook::layerOfLetter(position);
    // "a" stands for no single layer but is accepted here, and clears all three below with the
    // same time; convertLd has no such case.
    if (!layer && position != "a") throw ConversionError(badPosition + std::string(position));

    std::optional<std::string> seconds = pictureSeconds(run, params);
    if (layer) return {clearLayer(*layer, seconds)};
    return {clearLayer(0, seconds), clearLayer(1, seconds), clearLayer(2, seconds)};
}

talebook::CommandPtr convertBgm(TokenStream& stream, const ForwardRun&) {
    // The fixed id gives every music element the same name, whatever its file.
    return makeAudio("bgm", readFile(stream), true);
}

namespace {

talebook::CommandPtr soundEffect(TokenStream& stream, bool loop) {
    return makeAudio(std::nullopt, readFile(stream), loop);
}

talebook::CommandPtr channelSound(TokenStream& stream, bool loop) {
    std::string_view channel;
    std::string_view file;
    if (!readParams(stream, {{TokenType::number, &channel}, {TokenType::stringLiteral, &file}})) {
        throw ConversionError(badParameters);
    }
    // The channel number becomes the id as written, so channel 3 gives id "3".
    return makeAudio(std::string(channel), nscr::unquote(file), loop);
}

}  // namespace

talebook::CommandPtr convertWave(TokenStream& stream, const ForwardRun&) { return soundEffect(stream, false); }

talebook::CommandPtr convertWaveloop(TokenStream& stream, const ForwardRun&) { return soundEffect(stream, true); }

talebook::CommandPtr convertDwave(TokenStream& stream, const ForwardRun&) { return channelSound(stream, false); }

talebook::CommandPtr convertDwaveloop(TokenStream& stream, const ForwardRun&) {
    return channelSound(stream, true);
}

talebook::CommandPtr convertMovie(TokenStream& stream, const ForwardRun&) {
    Attributes attributes;
    attributes.set("src", readFile(stream));
    return talebook::Video::create(std::move(attributes));
}

namespace {

talebook::CommandPtr waitCommand(std::string_view milliseconds) {
    Attributes attributes;
    attributes.set("time", talebook::secondsText(milliseconds));
    return talebook::TBWait::create(std::move(attributes));
}

}  // namespace

talebook::CommandPtr convertWait(TokenStream& stream, const ForwardRun&) {
    std::string_view duration;
    if (!readParams(stream, {{TokenType::number, &duration}})) throw ConversionError(badParameters);
    return waitCommand(duration);
}

talebook::CommandPtr convertTextWait(std::string_view control) {
    // The tokenizer admits digits after "!w", "!d" and "!s" only.
    const bool timed = control.size() > 2 && (control[1] == 'w' || control[1] == 'd');
    if (!timed) return nullptr;
    return waitCommand(control.substr(2));
}

}  // namespace sceneport
