// library: sceneport_reverse
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "talebook/commands.h"
#include "tb2ns/visitor.h"

namespace {

using talebook::Attributes;
using talebook::CommandList;
using talebook::CommandPtr;
using Declarations = std::vector<std::pair<std::string, std::string>>;

// Code page 932 bytes of the Japanese texts used below.
const std::string sjisRight = "\x89\x45\x82\xD6";  // 右へ
// The inputs below are ordinary source text while the visitor writes code page 932, so the
// expected bytes are spelled as escapes. The case tables use these strings while they are being
// initialised; within one file that runs from top to bottom, so the constants have to stay above
// the tables.
const std::string sjisLeft = "\x8D\xB6\x82\xD6";   // 左へ
const std::string sjisA = "\x82\xA0";              // あ
const std::string sjisKanji = "\x8A\xBF\x8E\x9A";  // 漢字
const std::string sjisKanjiReading = "\x82\xA9\x82\xF1\x82\xB6";  // かんじ
const std::string sjisMemo = "\x83\x81\x83\x82";   // メモ
const std::string sjisName = "\x96\xBC\x91\x4F";   // 名前

// The builders return CommandPtr, so commands of different kinds can stand in one CommandList. For
// a picture the id picks the place: bg gives a bg line, while 0, 1 and 2 give ld with l, c and r.
// Another id, or none, ends in "Unknown ID".
CommandPtr img(Attributes a) { return talebook::Img::create(a); }
// With both positions given, yoko_pos decides and id is ignored. It counts in rows of three: 1 and
// 7 give l, 8 gives c, 6 and 9 give r, and "6,5" is read as 6; 0 and 10 are errors. One position
// alone falls back to id. Without a src the place is cleared with cl. A time goes from seconds to
// milliseconds, 0.5 becoming 500.
CommandPtr fg(Attributes a) { return talebook::Fg::create(a); }
// The id is looked at before the file name: a number or a name selects a channel and gives dwave,
// and bgm gives the music commands. Without an id the ending .mp3 decides between music and wave.
// That ending and the loop value "true" count in lower case, so M.MP3 with TRUE is a plain wave.
// Also without an id, a source of four bytes is refused, while "x.mp3" with five passes.
CommandPtr audio(Attributes a) { return talebook::Audio::create(a); }
// With an id this writes a label line. Without one it merely ends an open text line, and where no
// text is open it writes nothing.
CommandPtr br(Attributes a) { return talebook::Br::create(a); }
// In an open text line the wait is written inline as !w1000, otherwise as a line of its own, wait
// 1000. Without a time it becomes lrclick. A time of 2147484 seconds would be 2147484000
// milliseconds, above the 32-bit limit of 2147483647, and is refused.
CommandPtr wait(Attributes a) { return talebook::TBWait::create(a); }
// Adding 1 to the target itself, or taking 1 from it, becomes inc or dec while calc is absent;
// with calc="true" the same text stays a mov. With calc="false" the text is a literal and gets
// quotes, unless it names a variable: save:s1 is then copied as $save_s1.
CommandPtr let(Attributes a) { return talebook::TBLet::create(a); }
// A maxlength made of digits is written as it stands. Otherwise, as with -1, the line refers to
// the name nscr_input_maxlength, and that name is declared as 64; a row with a usable length does
// not expect the declaration.
CommandPtr input(Attributes a) { return talebook::Input::create(a); }
CommandPtr video(Attributes a) { return talebook::Video::create(a); }
// A cond turns the goto into an if line. Full-width comparison signs become half-width, and
// strings in single quotes get double ones. As the condition lands in the middle of a command, one
// with a ";", a ":" or an unclosed quote is refused rather than altered.
CommandPtr link(Attributes a, std::string text = {}) {
    return talebook::A::create(a, std::move(text));
}
// Takes a view so that a row can give a length and have NUL bytes inside the text: the 12-byte row
// holds two of them and would end at the first if it were read as a plain C string.
CommandPtr text(std::string_view t) { return std::make_shared<talebook::Text>(t); }
// Written as (base/reading) with half-width characters made full-width, so a "/" or ")" inside a
// part cannot be mistaken for the marks around it.
CommandPtr ruby(std::string base, std::string reading) {
    return talebook::Ruby::create(std::move(base), std::move(reading));
}
CommandPtr nop(std::string t) { return std::make_shared<talebook::TBNop>(std::move(t)); }
// Unlike a br without an id, a blank adds an empty line after ending the open text.
CommandPtr blank() { return std::make_shared<talebook::Blank>(); }

// A null heading leaves the H1 out, and the select line then comes first. The links may be empty
// as well, in which case no select line is written.
CommandPtr nav(const char* heading, std::vector<std::pair<std::string, std::string>> links) {
    auto command = std::make_shared<talebook::Nav>();
    if (heading) command->heading = talebook::H1::create({}, heading);
    for (auto& [label, href] : links)
        command->links.push_back(talebook::A::create({{"href", href}}, label));
    return command;
}

// An open text line runs on from one child to the next, so the texts a and b in one paragraph
// share a line.
CommandPtr paragraph(CommandList children) {
    auto command = std::make_shared<talebook::P>();
    command->children = std::move(children);
    return command;
}

struct EmissionCase {
    const char* name;
    // The commands of a row go through one visitor, so a row can also check what is carried from
    // one command to the next: the open text line, the aliases and the channel numbers.
    CommandList commands;
    std::vector<std::string> lines;
    // Listed in the order the visitor adds them. When tmp:b is assigned from sys:i200 and tmp:a,
    // the target comes first; the tmp names are numbered as they are met, so tmp_b is 0 and tmp_a
    // is 1, while save_i1 keeps its own 1.
    Declarations aliases = {};
    // A named channel gets the next number and one numalias line at its first use: voice is 0, se
    // is 1, and the second voice adds nothing.
    std::vector<std::string> channels = {};
    // When set, a comment is dropped and does not end the open text either, so a, a comment and b
    // give the single line `ab.
    bool nonop = false;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const EmissionCase& c, std::ostream* os) { *os << c.name; }

// The visitor's text for these lines: each one ended by CR LF.
std::string bodyOf(const std::vector<std::string>& lines) {
    std::string body;
    for (const std::string& line : lines) body += line + "\r\n";
    return body;
}

class EmissionTest : public testing::TestWithParam<EmissionCase> {};

TEST_P(EmissionTest, WritesLines) {
    const EmissionCase& c = GetParam();
    // The table belongs to the test and is filled while the visitor runs. It has to be declared
    // before the visitor and is read after the last command.
    nscr::AliasTable aliases;
    tb2ns::TB2NSVisitor visitor(c.nonop, aliases);
    // No closing call follows the loop: a text line still open after the last command has to be in
    // the body already, with its line end.
    for (const auto& command : c.commands) command->accept(visitor);
    EXPECT_EQ(visitor.bodyText(), bodyOf(c.lines));
    // The count of lines written checks that the text holds no line the
    // visitor did not write.
    EXPECT_EQ(visitor.lineCount(), c.lines.size());
    // Compared as a list and not as a set, so a changed order of declaration fails as well.
    EXPECT_EQ(Declarations(aliases.begin(), aliases.end()), c.aliases);
    EXPECT_EQ(visitor.channelDeclarations(), c.channels);
}

// The engine refuses a text line that ends in "/" under "linepage", which
// every script written here declares: no line the visitor writes ends so.
TEST_P(EmissionTest, NoLineEndsInSlash) {
    const EmissionCase& c = GetParam();
    nscr::AliasTable aliases;
    tb2ns::TB2NSVisitor visitor(c.nonop, aliases);
    for (const auto& command : c.commands) command->accept(visitor);
    const std::string_view body = visitor.bodyText();
    // Goes from one CR LF to the next by searching on 2 bytes further. The condition end > 0 is
    // needed for a body that begins with an empty line, where end - 1 would lie before the first
    // byte.
    for (std::size_t end = body.find("\r\n"); end != std::string_view::npos; end = body.find("\r\n", end + 2))
        EXPECT_FALSE(end > 0 && body[end - 1] == '/') << "line ending at byte " << end;
}

// An expected string is split where a letter such as b or e follows an escape: "\x97" "b" is two
// bytes, whereas in "\x97b" the b would be read as a further hex digit. "\x81h" needs no split, as
// h is not a hex digit; it is the second byte of the full-width quote that replaces a plain one.
const EmissionCase emissionCases[] = {
    // Pictures
    {"ImgBackground", {img({{"id", "bg"}, {"src", "a.png"}})}, {"bg \"a.png\",1"}},
    {"ImgLayers",
     {img({{"id", "0"}, {"src", "a.png"}}), img({{"id", "1"}, {"src", "b.png"}}),
      img({{"id", "2"}, {"src", "c.png"}})},
     {"ld l,\"a.png\",1", "ld c,\"b.png\",1", "ld r,\"c.png\",1"}},
    {"ImgSourceAlreadyQuoted", {img({{"id", "bg"}, {"src", "\"a.png\""}})}, {"bg \"a.png\",1"}},
    {"ImgFileNameInCodePage", {img({{"id", "bg"}, {"src", "あ.png"}})}, {"bg \"" + sjisA + ".png\",1"}},
    {"FgBackgroundWithTime", {fg({{"id", "bg"}, {"src", "a.png"}, {"time", "0.5"}})},
     {"bg \"a.png\",10,500"}},
    {"FgBackgroundWithoutTime", {fg({{"id", "bg"}, {"src", "a.png"}})}, {"bg \"a.png\",1"}},
    {"FgPositionBeatsId",
     {fg({{"id", "1"}, {"src", "b.png"}, {"tate_pos", "2"}, {"yoko_pos", "8"}, {"time", "1"}})},
     {"ld c,\"b.png\",10,1000"}},
    {"FgPositionRows",
     {fg({{"src", "x.png"}, {"tate_pos", "1"}, {"yoko_pos", "1"}}),
      fg({{"src", "x.png"}, {"tate_pos", "1"}, {"yoko_pos", "6,5"}}),
      fg({{"src", "x.png"}, {"tate_pos", "3"}, {"yoko_pos", "7"}}),
      fg({{"src", "x.png"}, {"tate_pos", "x"}, {"yoko_pos", "9"}})},
     {"ld l,\"x.png\",1", "ld r,\"x.png\",1", "ld l,\"x.png\",1", "ld r,\"x.png\",1"}},
    {"FgOnePositionFallsBackToId",
     {fg({{"id", "2"}, {"src", "c.png"}, {"yoko_pos", "1"}}),
      fg({{"id", "0"}, {"src", "c.png"}, {"tate_pos", "1"}, {"yoko_pos", ""}})},
     {"ld r,\"c.png\",1", "ld l,\"c.png\",1"}},
    {"FgClear", {fg({{"id", "0"}})}, {"cl l,1"}},
    {"FgClearWithTime", {fg({{"id", "2"}, {"time", "0.3"}})}, {"cl r,10,300"}},
    {"FgEmptySourceClears", {fg({{"id", "1"}, {"src", ""}, {"time", ""}})}, {"cl c,1"}},
    // Sound
    {"AudioMp3Loops", {audio({{"src", "m.mp3"}, {"loop", "true"}})}, {"bgm \"m.mp3\""}},
    {"AudioMp3Once", {audio({{"src", "m.mp3"}})}, {"bgmonce \"m.mp3\""}},
    {"AudioShortestMp3", {audio({{"src", "x.mp3"}, {"loop", "true"}})}, {"bgm \"x.mp3\""}},
    {"AudioWave", {audio({{"src", "se.wav"}})}, {"wave \"se.wav\""}},
    {"AudioWaveLoop", {audio({{"src", "se.wav"}, {"loop", "true"}})}, {"waveloop \"se.wav\""}},
    {"AudioOggIsWave", {audio({{"src", "a.ogg"}})}, {"wave \"a.ogg\""}},
    {"AudioUpperCaseMp3IsWave", {audio({{"src", "M.MP3"}, {"loop", "TRUE"}})}, {"wave \"M.MP3\""}},
    {"AudioBgmIdOnce", {audio({{"id", "bgm"}, {"src", "m.mid"}, {"loop", "false"}})},
     {"bgmonce \"m.mid\""}},
    {"AudioBgmIdLoops", {audio({{"id", "bgm"}, {"src", "m.mid"}, {"loop", "true"}})},
     {"bgm \"m.mid\""}},
    {"AudioBgmIdShortSource", {audio({{"id", "bgm"}, {"src", "m"}})}, {"bgmonce \"m\""}},
    {"AudioNumberedChannel", {audio({{"id", "3"}, {"src", "v.wav"}})}, {"dwave 3,\"v.wav\""}},
    {"AudioNumberedChannelAsWritten", {audio({{"id", "012"}, {"src", "v.mp3"}, {"loop", "true"}})},
     {"dwaveloop 012,\"v.mp3\""}},
    {"AudioNamedChannels",
     {audio({{"id", "voice"}, {"src", "v.wav"}}),
      audio({{"id", "se"}, {"src", "s.wav"}, {"loop", "true"}}),
      audio({{"id", "voice"}, {"src", "w.wav"}})},
     {"dwave 0,\"v.wav\"", "dwaveloop 1,\"s.wav\"", "dwave 0,\"w.wav\""},
     {},
     {"numalias voice,0", "numalias se,1"}},
    {"AudioEmptyIdCountsAsAbsent", {audio({{"id", ""}, {"src", "s.wav"}})}, {"wave \"s.wav\""}},
    // Labels, jumps, waits and the plain commands
    {"BrLabel", {br({{"id", "start2"}})}, {"*start2"}},
    {"BrWithoutId", {br({}), br({{"id", ""}})}, {}},
    {"Goto", {link({{"href", "#end"}})}, {"goto *end"}},
    {"GotoEmptyCondition", {link({{"href", "#end"}, {"cond", ""}})}, {"goto *end"}},
    {"IfFullWidthComparison", {link({{"href", "#l1"}, {"cond", "save:i0＞3"}})},
     {"if %save_i0>3 goto *l1"}, {{"save_i0", "0"}}},
    {"IfLessOrEqual", {link({{"href", "#a"}, {"cond", "save:i0＜=sys:i200"}})},
     {"if %save_i0<=%sys_i200 goto *a"}, {{"save_i0", "0"}, {"sys_i200", "200"}}},
    {"IfStringComparison", {link({{"href", "#a"}, {"cond", "save:s0 == 'x'"}})},
     {"if $save_s0 == \"x\" goto *a"}, {{"save_s0", "0"}}},
    {"IfLineInCodePage", {link({{"href", "#a"}, {"cond", "save:s0 == 'あ'"}})},
     {"if $save_s0 == \"" + sjisA + "\" goto *a"}, {{"save_s0", "0"}}},
    {"WaitSeconds", {wait({{"time", "1"}}), wait({{"time", "1.5"}})}, {"wait 1000", "wait 1500"}},
    {"WaitWithoutTime", {wait({}), wait({{"time", ""}})}, {"lrclick", "lrclick"}},
    {"Video", {video({{"src", "op.mpg"}})}, {"movie \"op.mpg\""}},
    {"PlainCommands",
     {std::make_shared<talebook::TBStopbgm>(), std::make_shared<talebook::TBStopAllse>(),
      std::make_shared<talebook::TBClose>()},
     {"bgmstop", "stop", "end"}},
    // Text runs
    {"TextRun", {text("ab"), text("cd"), wait({{"time", "1"}}), text("ef")},
     {"`abcd!w1000``ef"}},
    {"WaitAfterBrokenText", {text("a"), br({}), wait({{"time", "1"}}), text("b"), blank(), wait({{"time", "2"}})},
     {"`a", "wait 1000", "`b", "", "wait 2000"}},
    {"WaitInJapaneseText", {text("あ"), wait({{"time", "0.5"}}), text("3")}, {sjisA + "!w500", "`3"}},
    {"TextBlankText", {text("a"), blank(), text("b")}, {"`a", "", "`b"}},
    {"BlankAlone", {blank()}, {""}},
    {"BlankFirst", {blank(), text("a")}, {"", "`a"}},
    {"TextInSystemCodePage", {text("名前あ")}, {sjisName + sjisA}},
    // A line end in a text run after text ends the script line written for
    // it; every further line end stands for an empty line.
    {"TextLineEndsAreEmptyLines", {text("a\r\n\t\r\n\t\t\tb  \r\n\t\t\t"), img({{"id", "bg"}, {"src", "a.png"}})},
     {"`a", "", "`b  ", "bg \"a.png\",1"}},
    {"LoneCarriageReturnIsALineEnd", {text("a\r\rb\n")}, {"`a", "", "`b"}},
    {"BreakAfterTextLineEndKeepsItsLine", {text("a\r\n"), br({})}, {"`a"}},
    // Half-width text after full-width text makes a half-width line, or,
    // where a full-width line is open, goes on on a line of its own.
    {"HalfWidthAfterFullWidthMakesHalfWidthLine", {text("あ I said \"hi\"@ 5%")},
     {"`" + sjisA + " I said \"hi\"\x81\x97 5%"}},
    {"HalfWidthAfterOpenFullWidthLineOnItsOwnLine", {text("あ"), wait({{"time", "1"}}), text("あI @")},
     {sjisA + "!w1000" + sjisA, "`I \x81\x97"}},
    {"FullWidthAfterHalfWidthStays", {text("Hi あ")}, {"`Hi " + sjisA}},
    {"BrokenTextNeedsNoSlash", {text("a"), br({}), text("あ"), ruby("x", "y"), br({})},
     {"`a", sjisA + "(\x82\x98/\x82\x99)"}},
    {"TextVariables", {text("score #{save:i1} points save:i2")},
     {"`score `%save_i1` points save:i2"}, {{"save_i1", "1"}}},
    {"RubyJoinsText", {text("a"), ruby("漢字", "かんじ"), text("b")},
     {"`a`(" + sjisKanji + "/" + sjisKanjiReading + ")`b"}},
    {"RubyFirst", {ruby("x", "y")}, {"(\x82\x98/\x82\x99)"}},
    {"RubyPartsMixed", {ruby("漢\n字a", "か/ん")}, {"(" + sjisKanji + "\x82\x81/\x82\xA9\x81\x5E\x82\xF1)"}},
    {"LabelEndsText", {text("a"), br({{"id", "x"}}), text("b")}, {"`a", "*x", "`b"}},
    {"BreakEndsText", {text("a"), br({}), text("b")}, {"`a", "`b"}},
    {"CommentEndsText", {text("a"), nop("メモ"), text("b")}, {"`a", ";" + sjisMemo, "`b"}},
    {"SuppressedCommentKeepsText", {text("a"), nop("memo"), text("b")}, {"`ab"}, {}, {}, true},
    {"Comment", {nop("memo")}, {";memo"}},
    {"EmptyComment", {nop("")}, {";"}},
    {"SuppressedComment", {nop("memo")}, {}, {}, {}, true},
    {"ParagraphChildren", {paragraph({text("a"), text("b"), br({{"id", "x"}})}), paragraph({})},
     {"`ab", "*x"}},
    // Choices
    {"NavWithHeading", {nav("Which?", {{"右へ", "#right"}, {"左へ", "#left"}})},
     {"`Which\x81\x48", "select \"" + sjisRight + "\",*right,\"" + sjisLeft + "\",*left"}},
    {"NavJapaneseHeading", {nav("名前", {{"a", "#x"}})}, {sjisName, "select \"a\",*x"}},
    {"NavHeadingStaysOneLine", {nav("名前a;b", {{"a", "#x"}}), ruby("名前", "a"), nav("x@y", {{"a", "#x"}})},
     {"`" + sjisName + "a;b", "select \"a\",*x", "(" + sjisName + "/\x82\x81)", "`x\x81\x97y", "select \"a\",*x"}},
    {"NavWithoutHeading", {nav(nullptr, {{"a", "#x"}})}, {"select \"a\",*x"}},
    {"NavWithoutLinks", {nav("Q", {})}, {"`Q"}},
    {"NavEmpty", {nav(nullptr, {})}, {}},
    {"NavEndsText", {text("a"), nav("Q", {{"x", "#x"}}), text("b")},
     {"`a", "`Q", "select \"x\",*x", "`b"}},
    // Values neutralised for their place in the line: no line break, no closed
    // string, no command read from text.
    {"CommentLineBreakIsSpace", {nop("c\nINJECTED_CMD\r\nX")}, {";c INJECTED_CMD  X"}},
    {"SourceLineBreakAndQuote",
     {img({{"id", "bg"}, {"src", "a\nbgm \"x.ogg\""}}), audio({{"src", "s.wav\"\nend"}})},
     {"bg \"a bgm \x81hx.ogg\x81h\",1", "wave \"s.wav\x81h end\""}},
    {"TextRunLineBreakStaysText", {text("あ\n    bgm \"evil.ogg\"")}, {sjisA, "`bgm \"evil.ogg\""}},
    {"TextRunSemicolonStaysText", {text("あ\n;end\n*label")}, {sjisA, "`;end", "`*label"}},
    {"HalfWidthHeadTakesBackquote", {text("bgm \"x\"@")}, {"`bgm \"x\"\x81\x97"}},
    {"HalfWidthAfterBlankTakesBackquote", {text("あ"), blank(), text("end")}, {sjisA, "", "`end"}},
    // Half-width text after the backquote is shown as written, save what the
    // engine would read as its end, a wait, a colour, an array or the line's end
    // (a "/" anywhere: the engine stops on one that no line end follows).
    {"HalfWidthMarksAsWritten", {text("100% sure? $5; isn't it! (a) [b] <c> {d} ^e")},
     {"`100% sure\x81\x48 $5; isn't it! (a) [b] <c> {d} ^e"}},
    // A NUL continues the text without the blanks after it, inside a run of
    // marks that show as themselves as much as anywhere.
    {"HalfWidthNulDropsTheBlanksAfterIt", {text(std::string_view("ab \0 \t c d\0e", 12))}, {"`ab c de"}},
    // Multibyte characters inside half-width text are written as they stand,
    // and the marks right after them are still looked at.
    {"HalfWidthMixedWithMultibyte", {text("ba ghあ tあ?あ!w5/ああああlong@")},
     {"`ba gh" + sjisA + " t" + sjisA + "\x81\x48" + sjisA + "\x81\x49w5\x81\x5E" + sjisA + sjisA + sjisA + sjisA +
      "long\x81\x97"}},
    {"HalfWidthMultibyteBeforeNul", {text(std::string_view("abあ\0  c", 9))}, {"`ab" + sjisA + "c"}},
    {"HalfWidthControlsFullWidth", {text("a@b\\c`d/e/")},
     {"`a\x81\x97" "b\x81\x5F" "c\x81\x4D" "d\x81\x5E" "e\x81\x5E"}},
    {"HalfWidthTextControlsFullWidth", {text("Hi!w500 !d !sd!x #ffffff #12 !")},
     {"`Hi\x81\x49w500 \x81\x49" "d \x81\x49sd!x \x81\x94" "ffffff \x81\x94" "12 !"}},
    {"HalfWidthVariableBetweenBackquotes", {text("HP: #{save:i0}, name #{save:s1}")},
     {"`HP: `%save_i0`, name `$save_s1"}, {{"save_i0", "0"}, {"save_s1", "1"}}},
    {"HalfWidthAfterVariableJapanese", {text("a #{save:i0}あ b")},
     {"`a `%save_i0" + sjisA + "` b"}, {{"save_i0", "0"}}},
    {"HalfWidthRubyBetweenBackquotes", {text("a "), ruby("漢字", "かんじ"), text("b")},
     {"`a `(" + sjisKanji + "/" + sjisKanjiReading + ")`b"}},
    {"VariableAtHeadIsText", {text("#{save:i0}a")}, {"%save_i0", "`a"}, {{"save_i0", "0"}}},
    {"LinkTextQuote", {nav(nullptr, {{"a\"\nb", "#x"}})}, {"select \"a\x81h b\",*x"}},
    {"HrefWithoutHash", {link({{"href", "nolabel"}})}, {"goto *nolabel"}},
    {"LetLiteralQuote",
     {let({{"name", "save:s1"}, {"text", "a\":bgm \"x"}, {"calc", "false"}})},
     {"mov $save_s1,\"a\x81h:bgm \x81hx\""}, {{"save_s1", "1"}}},
    {"InputTitleLineBreak", {input({{"name", "save:s0"}, {"title", "T\nend"}})},
     {"input $save_s0,\"T end\",\"\",nscr_input_maxlength,nscr_input_zenkaku"},
     {{"nscr_input_maxlength", "64"}, {"nscr_input_zenkaku", "0"}, {"save_s0", "0"}}},
    {"RubyMarkersFullWidth", {text("あ"), ruby("a)b", "c/d")},
     {sjisA + "(\x82\x81\x81j\x82\x82/\x82\x83\x81^\x82\x84)"}},
    // Assignments
    {"LetNumber", {let({{"name", "save:i0"}, {"text", "save:i0 * 2"}})},
     {"mov %save_i0,%save_i0 * 2"}, {{"save_i0", "0"}}},
    // What "inc" and "dec" gave, without "calc", goes back to them.
    {"LetIncrementDecrement",
     {let({{"name", "save:i0"}, {"text", "save:i0 + 1"}}), let({{"name", "save:i1"}, {"text", "save:i1 - 1"}})},
     {"inc %save_i0", "dec %save_i1"}, {{"save_i0", "0"}, {"save_i1", "1"}}},
    {"LetCalculatedIncrementStaysAssignment", {let({{"name", "save:i0"}, {"text", "save:i0 + 1"}, {"calc", "true"}})},
     {"mov %save_i0,%save_i0 + 1"}, {{"save_i0", "0"}}},
    {"LetOtherVariablePlusOne", {let({{"name", "save:i0"}, {"text", "save:i1 + 1"}})},
     {"mov %save_i0,%save_i1 + 1"}, {{"save_i0", "0"}, {"save_i1", "1"}}},
    {"LetLiteral", {let({{"name", "save:s1"}, {"text", "abc"}, {"calc", "false"}})},
     {"mov $save_s1,\"abc\""}, {{"save_s1", "1"}}},
    {"LetLiteralJapanese", {let({{"name", "save:s1"}, {"text", "あ"}, {"calc", "false"}})},
     {"mov $save_s1,\"" + sjisA + "\""}, {{"save_s1", "1"}}},
    {"LetLiteralAlreadyQuoted", {let({{"name", "save:s1"}, {"text", "\"q\""}, {"calc", "false"}})},
     {"mov $save_s1,\"q\""}, {{"save_s1", "1"}}},
    {"LetCopyString", {let({{"name", "save:s0"}, {"text", "save:s1"}, {"calc", "false"}})},
     {"mov $save_s0,$save_s1"}, {{"save_s0", "0"}, {"save_s1", "1"}}},
    {"LetStringExpression", {let({{"name", "save:s0"}, {"text", "'a'+save:s1"}, {"calc", "true"}})},
     {"mov $save_s0,\"a\"+$save_s1"}, {{"save_s0", "0"}, {"save_s1", "1"}}},
    {"LetNameBeforeValue", {let({{"name", "tmp:b"}, {"text", "sys:i200 * 2 + tmp:a"}, {"calc", ""}})},
     {"mov %tmp_b,%sys_i200 * 2 + %tmp_a"},
     {{"tmp_b", "0"}, {"sys_i200", "200"}, {"tmp_a", "1"}}},
    // Input fields
    {"Input", {input({{"name", "save:s0"}, {"title", "Name?"}, {"maxlength", "8"}})},
     {"input $save_s0,\"Name?\",\"\",8,nscr_input_zenkaku"},
     {{"nscr_input_zenkaku", "0"}, {"save_s0", "0"}}},
    {"InputLengthNotDigits", {input({{"name", "save:s0"}, {"maxlength", "-1"}})},
     {"input $save_s0,\"\",\"\",nscr_input_maxlength,nscr_input_zenkaku"},
     {{"nscr_input_maxlength", "64"}, {"nscr_input_zenkaku", "0"}, {"save_s0", "0"}}},
    {"InputTwiceJapanese",
     {input({{"name", "save:s0"}, {"title", "名前"}, {"placeholder", "あ"}}),
      input({{"name", "sys:s1"}, {"title", "\"t\""}})},
     {"input $save_s0,\"" + sjisName + "\",\"" + sjisA + "\",nscr_input_maxlength,nscr_input_zenkaku",
      "input $sys_s1,\"t\",\"\",nscr_input_maxlength,nscr_input_zenkaku"},
     {{"nscr_input_maxlength", "64"}, {"nscr_input_zenkaku", "0"}, {"save_s0", "0"},
      {"sys_s1", "200"}}},
};

// googletest builds the test's name from this string, so the names in the table have to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Visitor, EmissionTest, testing::ValuesIn(emissionCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    CommandPtr command;
    std::string message;  // empty: any error will do (the accessor's own text)
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, Raises) {
    const FailureCase& c = GetParam();
    nscr::AliasTable aliases;
    tb2ns::TB2NSVisitor visitor(false, aliases);
    try {
        // FAIL leaves the function at once, so the check of the body below is reached just when an
        // error was raised.
        c.command->accept(visitor);
        FAIL() << "no error raised";
    } catch (const std::exception& error) {
        if (!c.message.empty()) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    // A refused command must leave nothing behind, not even the start of a line such as a goto
    // without its label.
    EXPECT_TRUE(visitor.bodyText().empty());
}

// A valid id does not make up for a bad yoko_pos: "0,3" fails although id is 0. Values that enter
// a command without quotes, such as names, labels and conditions, are refused when they would
// break it up, as "1:end" would. Text bound for a quoted string or a comment is altered to fit
// instead, and so has its rows in the emission table.
const FailureCase failureCases[] = {
    {"FgWithoutPlace", fg({{"src", "a.png"}}), "位置を特定できません"},
    {"FgOnlyOnePosition", fg({{"tate_pos", "1"}}), "位置を特定できません"},
    {"FgUnknownId", fg({{"id", "3"}, {"src", "a.png"}}), "Unknown ID"},
    {"FgYokoTooLarge", fg({{"tate_pos", "1"}, {"yoko_pos", "10"}}), "Unknown yoko_pos"},
    {"FgYokoZero", fg({{"id", "0"}, {"tate_pos", "1"}, {"yoko_pos", "0,3"}}), "Unknown yoko_pos"},
    {"FgYokoNotNumber", fg({{"id", "0"}, {"tate_pos", "1"}, {"yoko_pos", "x"}}), ""},
    {"FgBadTime", fg({{"id", "bg"}, {"src", "a.png"}, {"time", "abc"}}), ""},
    {"ImgUnknownId", img({{"id", "l"}, {"src", "a.png"}}), "Unknown ID"},
    {"ImgWithoutId", img({{"src", "a.png"}}), "Unknown ID"},
    {"AudioShortName", audio({{"src", "x.mp"}}), "ファイル名が不正です"},
    {"AudioFourBytes", audio({{"src", ".mp3"}}), "ファイル名が不正です"},
    {"AudioWithoutSource", audio({{"loop", "true"}}), "ファイル名が不正です"},
    {"WaitBadTime", wait({{"time", "1s"}}), ""},
    {"WaitTimeOutOfRange", wait({{"time", "2147484"}}), ""},
    {"TopLevelHeading", talebook::H1::create({}, "Q"), "Can not accept."},
    // Commands the engine or the forward conversion would not read as written.
    {"WaitNegative", wait({{"time", "-1"}}), "time cannot be written in a script: \"-1\""},
    {"FgNegativeTime", fg({{"id", "bg"}, {"src", "a.png"}, {"time", "-0.5"}}), ""},
    {"LetNegativeIndex", let({{"name", "save:i-1"}, {"text", "1"}}),
     "variable cannot be written in a script: \"save:i-1\""},
    {"LetNotAVariable", let({{"name", "foo"}, {"text", "1"}}), ""},
    {"LetNameLineBreak", let({{"name", "save:i0\nend"}, {"text", "1"}}), ""},
    {"LetNumberCommand", let({{"name", "save:i0"}, {"text", "1:end"}}), ""},
    {"LetStringCommand", let({{"name", "save:s0"}, {"text", "'a':end"}, {"calc", "true"}}), ""},
    {"LetStringUnclosed", let({{"name", "save:s0"}, {"text", "save:s1+'a"}, {"calc", "true"}}), ""},
    {"InputNotAVariable", input({{"name", "x"}}), ""},
    {"GotoEmptyLabel", link({{"href", "#"}}), "label reference cannot be written in a script: \"#\""},
    {"GotoNoHref", link({}), ""},
    {"GotoLabelWithSpace", link({{"href", "#a b"}}), ""},
    {"GotoLabelLineBreak", link({{"href", "#a\nend"}}), ""},
    {"ConditionComment", link({{"href", "#a"}, {"cond", "save:i0==1;end"}}), ""},
    {"ConditionSeparator", link({{"href", "#a"}, {"cond", "save:i0==1:end"}}), ""},
    {"ConditionCommand", link({{"href", "#a"}, {"cond", "1 bgm x"}}), ""},
    {"ConditionUnclosedString", link({{"href", "#a"}, {"cond", "save:s0=='a"}}), ""},
    {"ConditionLineBreak", link({{"href", "#a"}, {"cond", "save:i0\nend"}}), ""},
    {"NavLinkEmptyHref", nav(nullptr, {{"a", ""}}), ""},
    {"LabelNotAName", br({{"id", "a\nend"}}), ""},
    {"ChannelNotAName", audio({{"id", "a\nend"}, {"src", "s.wav"}}), ""},
    {"ChannelNegative", audio({{"id", "99999999999"}, {"src", "s.wav"}}), ""},
};

INSTANTIATE_TEST_SUITE_P(Visitor, FailureTest, testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Links handed over one by one before their block (as the reading of a long
// block does) are the block's first choices; an error of one is raised by the
// visit of the block, and only the first.
TEST(VisitorTest, ChoicesAddedBeforeTheirBlock) {
    struct Case {
        const char* name;
        // Each pair holds the links handed over early and the block visited after them. Several
        // pairs in one case show whether anything is carried over from block to block.
        std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, CommandPtr>> blocks;
        std::string body;     // when every block converts
        std::string message;  // else the error of the first block that does not
    };
    // In "added before own" the early X comes before the block's own Z. A visit uses up the early
    // links, so in the next case the second block offers Y without X. In the last case both "#"
    // and "#a b" are bad labels, and the message is the one for "#".
    const Case cases[] = {
        {"links then heading", {{{{"X", "#x"}, {"Y", "#y"}}, nav("Q", {})}}, "`Q\r\nselect \"X\",*x,\"Y\",*y\r\n", ""},
        {"added before own", {{{{"X", "#x"}}, nav(nullptr, {{"Z", "#z"}})}}, "select \"X\",*x,\"Z\",*z\r\n", ""},
        {"each block its own",
         {{{{"X", "#x"}}, nav(nullptr, {})}, {{{"Y", "#y"}}, nav(nullptr, {})}},
         "select \"X\",*x\r\nselect \"Y\",*y\r\n", ""},
        {"first bad link",
         {{{{"X", "#"}, {"Y", "#a b"}}, nav(nullptr, {})}},
         "", "label reference cannot be written in a script: \"#\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nscr::AliasTable aliases;
        tb2ns::TB2NSVisitor visitor(false, aliases);
        try {
            for (const auto& [links, block] : c.blocks) {
                // Each link is a temporary that is gone after its own statement, so the visit of
                // the block depends on what addChoice has kept of it.
                for (const auto& [label, href] : links)
                    visitor.addChoice(*talebook::A::create({{"href", href}}, label));
                block->accept(visitor);
            }
            EXPECT_EQ(visitor.bodyText(), c.body);
            // Reached when nothing was thrown: a case that expects a message fails here and cannot
            // pass by converting quietly.
            EXPECT_EQ(c.message, "");
        } catch (const std::exception& error) {
            // Also catches an unexpected error in a case that should convert, since its text then
            // differs from the empty message given there.
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(VisitorTest, BodyTextEndsEveryLineWithCrLf) {
    nscr::AliasTable aliases;
    tb2ns::TB2NSVisitor visitor(false, aliases);
    EXPECT_EQ(visitor.bodyText(), "");
    // Two blanks in a row are not merged: behind the a come three CR LF, one that ends the text
    // line and one for each empty line.
    for (const auto& command : CommandList{text("a"), blank(), blank(), br({{"id", "x"}})})
        command->accept(visitor);
    EXPECT_EQ(visitor.bodyText(), "`a\r\n\r\n\r\n*x\r\n");
}

}  // namespace

namespace {

// The document's settings as definition-section declarations: values on one
// line inside one string literal, names the forward conversion reads back.
TEST(SettingDeclarations, DeclaresWhatTheForwardConversionReads) {
    talebook::Talebook document;
    document.title = "T \"q\"\nend";
    // Quotes around the whole caption belong to its text and become full-width like those inside
    // the title, whereas a picture's src that is already quoted keeps its quotes as the string's
    // own.
    document.caption = "\"<b>C</b>\"";
    // The key goes into the alias name in lower case, so Ch1 is declared as tb_body_ch1.
    document.headings.set("Ch1", "名前");
    document.headings.set("", "empty");
    // This key would give tb_body_title, the name the caption is declared under, so it gets no
    // line.
    document.headings.set("title", "would be the caption");
    document.headings.set("a-b", "not a name");
    document.contentsAttributes.set("tb_support", "s");
    // CR and LF become one space each, so the declared value ends in two spaces.
    document.contentsAttributes.set("tb_direction", "v\r\n");
    document.contentsAttributes.set("other", "x");
    // The title comes first, then the caption, the headings in the order they were set, and last
    // the contents attributes, whose alias names are their own.
    const std::vector<std::string> expected = {
        "stralias tb_head_title,\"T \x81hq\x81h end\"",
        "stralias tb_body_title,\"\x81h<b>C</b>\x81h\"",
        "stralias tb_body_ch1,\"" + sjisName + "\"",
        "stralias tb_body_,\"empty\"",
        "stralias tb_support,\"s\"",
        "stralias tb_direction,\"v  \"",
    };
    EXPECT_EQ(tb2ns::settingDeclarations(document), expected);
    // A setting that is absent gives no line at all, rather than an alias for an empty string.
    EXPECT_TRUE(tb2ns::settingDeclarations(talebook::Talebook{}).empty());
}

}  // namespace
