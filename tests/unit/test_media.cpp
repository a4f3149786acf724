// library: sceneport_forward
#include "sceneport/media.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sceneport/definition.h"
#include "statement_handlers.h"

namespace sceneport {
namespace {

// What the definition section could have left for the body.
struct Definitions {
    int underline = 480;
    // A list of pairs rather than a map, so that a case can give the same effect number twice, as
    // effect10Twice does.
    std::vector<std::pair<std::string, std::vector<std::string>>> effects;
    std::vector<std::pair<std::string, std::string>> strAliases;
    std::vector<std::pair<std::string, std::string>> numAliases;
};

// Brings a fresh run to the state in which the body is converted. The underline goes into the
// options first, so that fillPositionTable finds the case's value there and not the default.
void prepare(ForwardRun& run, const Definitions& definitions) {
    run.options.underline = definitions.underline;
    fillPositionTable(run);
    for (const auto& [number, values] : definitions.effects) {
        // Values are appended, not replaced: two lines for effect 10 leave the one list {"10",
        // "500", "10", "800"}, which no longer has the two values that effectDuration needs.
        auto& list = run.effectTable[number];
        list.insert(list.end(), values.begin(), values.end());
    }
    for (const auto& [name, value] : definitions.strAliases) run.aliases.strAliases.set(name, value);
    for (const auto& [name, value] : definitions.numAliases) run.aliases.numAliases.set(name, value);
}

// "cl" is wrapped by appending and not by one because a single statement can give several
// commands: "cl a,1" clears the three positions with three fg elements.
const testing::StatementHandlers handlers = {
    {"bg", testing::one(convertBg)},         {"ld", testing::one(convertLd)},
    {"cl", testing::appending(convertCl)},   {"bgm", testing::one(convertBgm)},
    {"wave", testing::one(convertWave)},     {"waveloop", testing::one(convertWaveloop)},
    {"dwave", testing::one(convertDwave)},   {"dwaveloop", testing::one(convertDwaveloop)},
    {"movie", testing::one(convertMovie)},   {"wait", testing::one(convertWait)},
};

// The statement in a run whose definition section left `definitions`.
testing::StatementOutcome convertStatement(const std::string& statement, const Definitions& definitions) {
    // A new run for each statement keeps aliases and effects of one case out of the next.
    ForwardRun run(Options{});
    prepare(run, definitions);
    return testing::convertStatement(statement, run, handlers);
}

// In the tables a result that starts with "!" is the message of a refused statement, and rest is
// what stays unread behind the part that was converted. The defaults stand for a statement read to
// its end with no definitions.
struct Case {
    std::string statement;
    std::string result;
    std::string rest = "";
    Definitions definitions = {};
};

// The checks are EXPECT, so a failing row is reported with its statement and the rows after it
// still run.
void runCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const testing::StatementOutcome outcome = convertStatement(c.statement, c.definitions);
        EXPECT_EQ(outcome.result, c.result) << c.statement;
        EXPECT_EQ(outcome.rest, c.rest) << c.statement;
    }
}

const Definitions effect10 = {480, {{"10", {"10", "500"}}}, {}, {}};
const Definitions effect10Twice = {480, {{"10", {"10", "500"}}, {"10", {"10", "800"}}}, {}, {}};
// String aliases hold their quotes as part of the value, number aliases hold digits as text.
// "fade" leads in two steps to a duration: the alias gives effect 10, whose line gives 500. "huge"
// is too large for a 32-bit integer.
const Definitions aliases = {480,
                             {{"10", {"10", "500"}}},
                             {{"pic", "\"a.png\""}, {"song", "\"m.mid\""}},
                             {{"fade", "10"}, {"voice", "3"}, {"long", "1500"}, {"huge", "99999999999"}}};
const Definitions underline720 = {720, {}, {}, {}};
const Definitions underline600 = {600, {}, {}, {}};

// A duration in milliseconds turns the img into an fg with a time in seconds: 500 gives 0.5. One
// written in the statement goes before the effect's own, so "10,2000" gives 2 although effect 10
// has 500. An effect with no usable duration, such as 11 or a doubled 10, leaves the plain img.
TEST(Media, Background) {
    runCases({
        {"bg \"a.png\",1", "<img src=\"a.png\" id=\"bg\" />"},
        {"bg \"a.png\",1,500", "<fg src=\"a.png\" time=\"0.5\" id=\"bg\" />"},
        {"bg \"a.png\",10", "<fg src=\"a.png\" time=\"0.5\" id=\"bg\" />", "", effect10},
        {"bg \"a.png\",10,2000", "<fg src=\"a.png\" time=\"2\" id=\"bg\" />", "", effect10},
        {"bg \"a.png\",10", "<img src=\"a.png\" id=\"bg\" />", "", effect10Twice},
        {"bg \"a.png\",11", "<img src=\"a.png\" id=\"bg\" />", "", effect10},
        {"bg \"a.png\"", "!パラメータが不正です"},
        {"bg", "!パラメータが不正です"},
        {"bg 1,\"a.png\"", "!パラメータが不正です", ",\"a.png\""},
        {"bg pic,fade", "<fg src=\"a.png\" time=\"0.5\" id=\"bg\" />", "", aliases},
        {"bg pic,1,long", "<fg src=\"a.png\" time=\"1.5\" id=\"bg\" />", "", aliases},
        {"bg nobody,1", "!パラメータが不正です", ",1", aliases},
        {"bg pic,1,huge", "?", "", aliases},
        // the shorter form after a failed longer one leaves the rest unread
        {"bg \"a.png\",1 2", "<img src=\"a.png\" id=\"bg\" />", " 2"},
        {"bg \"a.png\",1,\"x\"", "<img src=\"a.png\" id=\"bg\" />", ",\"x\""},
        {"bg \"a.png\",1,500:wait 5", "<fg src=\"a.png\" time=\"0.5\" id=\"bg\" />", ":wait 5"},
        {"bg \"a.png\",1 ;note", "<img src=\"a.png\" id=\"bg\" />", " ;note"},
    });
}

// The letters l, c and r give the ids 0, 1 and 2 and are case-sensitive. "a" is a position for cl,
// where it means these three, but an error for ld. With an underline of 720 in place of 480, the
// yoko_pos of a centred picture goes from 2 to 8.
TEST(Media, StandingPictures) {
    runCases({
        {"ld c,\"b.png\",1", "<fg src=\"b.png\" tate_pos=\"2\" yoko_pos=\"2\" id=\"1\" />"},
        {"ld c,\"b.png\",1", "<fg src=\"b.png\" tate_pos=\"2\" yoko_pos=\"8\" id=\"1\" />", "", underline720},
        {"ld r,\"b.png\",1", "<fg src=\"b.png\" tate_pos=\"3\" yoko_pos=\"6\" id=\"2\" />", "", underline600},
        {"ld l,\"b.png\",1,250", "<fg src=\"b.png\" time=\"0.25\" tate_pos=\"1\" yoko_pos=\"1\" id=\"0\" />"},
        {"ld l,\"b.png\",10", "<fg src=\"b.png\" time=\"0.5\" tate_pos=\"1\" yoko_pos=\"1\" id=\"0\" />", "",
         effect10},
        {"ld l,pic,fade", "<fg src=\"a.png\" time=\"0.5\" tate_pos=\"1\" yoko_pos=\"1\" id=\"0\" />", "", aliases},
        {"ld x,\"b.png\",1", "!不正な位置です:x"},
        {"ld L,\"b.png\",1", "!不正な位置です:L"},
        {"ld a,\"b.png\",1", "!不正な位置です:a"},
        {"ld c,\"b.png\"", "!パラメータが不正です"},
        {"ld \"b.png\",1", "!パラメータが不正です", ",1"},
        {"cl a,1", "<fg id=\"0\" />\n<fg id=\"1\" />\n<fg id=\"2\" />"},
        {"cl a,1,100", "<fg time=\"0.1\" id=\"0\" />\n<fg time=\"0.1\" id=\"1\" />\n<fg time=\"0.1\" id=\"2\" />"},
        {"cl r,1,300", "<fg time=\"0.3\" id=\"2\" />"},
        {"cl l,10", "<fg time=\"0.5\" id=\"0\" />", "", effect10},
        {"cl c,1", "<fg id=\"1\" />"},
        {"cl L,1", "!不正な位置です:L"},
        {"cl ab,1", "!不正な位置です:ab"},
        {"cl c", "!パラメータが不正です"},
        {"cl c,1 ,", "<fg id=\"1\" />", " ,"},
    });
}

// The id decides what a later sound can replace by name: bgm gives the fixed id "bgm", dwave and
// dwaveloop give their channel number, wave and waveloop give none. A missing channel number is an
// error, not a default.
TEST(Media, SoundAndVideo) {
    runCases({
        {"bgm \"m.mid\"", "<audio loop=\"true\" src=\"m.mid\" autoplay=\"true\" id=\"bgm\" />"},
        {"bgm song", "<audio loop=\"true\" src=\"m.mid\" autoplay=\"true\" id=\"bgm\" />", "", aliases},
        {"bgm  ,x", "!パラメータが不正です", ",x"},
        {"bgm 1", "!パラメータが不正です"},
        {"waveloop \"se.wav\"", "<audio loop=\"true\" src=\"se.wav\" autoplay=\"true\" />"},
        {"wave \"se.wav\"", "<audio loop=\"false\" src=\"se.wav\" autoplay=\"true\" />"},
        {"wave", "!パラメータが不正です"},
        {"dwave 2,\"v.wav\"", "<audio loop=\"false\" src=\"v.wav\" autoplay=\"true\" id=\"2\" />"},
        {"dwaveloop voice,\"v.wav\"", "<audio loop=\"true\" src=\"v.wav\" autoplay=\"true\" id=\"3\" />", "",
         aliases},
        {"dwave \"v.wav\"", "!パラメータが不正です"},
        {"dwave 2", "!パラメータが不正です"},
        {"movie \"op.mpg\"", "<video src=\"op.mpg\" />"},
        {"movie pic ;intro", "<video src=\"a.png\" />", " ;intro", aliases},
        {"movie op", "!パラメータが不正です"},
    });
}

TEST(Media, Waits) {
    runCases({
        {"wait 1000", "<tb_wait time=\"1\" />"},
        {"wait 12000", "<tb_wait time=\"12\" />"},
        {"wait 100 ; note", "<tb_wait time=\"0.1\" />", " ; note"},
        {"wait 100 200", "<tb_wait time=\"0.1\" />", " 200"},
        {"wait long", "<tb_wait time=\"1.5\" />", "", aliases},
        {"wait huge", "?", "", aliases},
        {"wait \"1\"", "!パラメータが不正です"},
        {"wait", "!パラメータが不正です"},
    });
}

// The table is filled directly, so the lists can have lengths that the statements would not show
// one by one: two values give the second, "500", while four values, one value and an unknown
// number give nothing. The number is looked up as text, so "010" does not find "10".
TEST(Media, EffectDurationNeedsExactlyOneEffectLine) {
    ForwardRun run(Options{});
    run.effectTable["10"] = {"10", "500"};
    run.effectTable["2"] = {"1", "100", "1", "200"};
    run.effectTable["3"] = {"5"};
    EXPECT_EQ(effectDuration(run, "10"), "500");
    EXPECT_EQ(effectDuration(run, "2"), std::nullopt);
    EXPECT_EQ(effectDuration(run, "3"), std::nullopt);
    EXPECT_EQ(effectDuration(run, "4"), std::nullopt);
    EXPECT_EQ(effectDuration(run, "010"), std::nullopt);
}

}  // namespace
}  // namespace sceneport
