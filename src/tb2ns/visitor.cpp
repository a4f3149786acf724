#include "tb2ns/visitor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/byte_runs.h"
#include "common/file_io.h"
#include "common/line_ends.h"
#include "common/numbers.h"
#include "import/nscr/charset.h"
#include "talebook/correspondences.h"

namespace tb2ns {
namespace {

constexpr std::string_view lineEnd = "\r\n";

// Attributes that are missing or empty count as absent.
bool present(std::optional<std::string_view> value) { return value && !value->empty(); }

std::string_view valueOr(std::optional<std::string_view> value) {
    return value ? *value : std::string_view();
}

bool isNameStart(char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// A name the engine reads as one label or alias name.
bool isScriptName(std::string_view name) {
    if (name.empty() || !isNameStart(name.front())) return false;
    for (char c : name)
        if (!isNameChar(c)) return false;
    return true;
}

// A line end (or the NUL that ends a script) inside a value would end the
// script line and let the rest of the value stand as a line of its own.
bool endsScriptLine(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// The value on one line: a blank for each line end (or NUL). A value
// (a comment's text, say) is mostly long runs without a byte below 0x0E:
// eight bytes at a time pass one test for it, and only a word that holds such
// a byte is looked at byte by byte.
void appendOneLine(std::string& out, std::string_view value) {
    constexpr std::uint64_t lowBits = 0x0101010101010101u;
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    constexpr std::uint64_t belowLineEnds = lowBits * 0x0E;
    const std::size_t start = out.size();
    out.append(value);
    char* const text = out.data() + start;
    std::size_t i = 0;
    for (std::uint64_t word; i + 8 <= value.size(); i += 8) {
        std::memcpy(&word, text + i, sizeof word);
        // A byte below 0x0E sets the high bit of its place in word -
        // belowLineEnds where none of the bytes has its own high bit set
        // (a borrow only sets places above a byte below 0x0E).
        if (((word - belowLineEnds) & ~word & highBits) == 0) continue;
        for (std::size_t j = i; j < i + 8; ++j)
            if (endsScriptLine(text[j])) text[j] = ' ';
    }
    for (; i < value.size(); ++i)
        if (endsScriptLine(text[i])) text[i] = ' ';
}

std::string oneLine(std::string_view value) {
    std::string line;
    appendOneLine(line, value);
    return line;
}

[[noreturn]] void notConvertible(std::string_view what, std::string_view value) {
    throw std::runtime_error(std::string(what) + " cannot be written in a script: \"" +
                             oneLine(value) + "\"");
}

// A string literal that holds the whole value on its line: a double quote
// inside would close the literal early, so it is written as the
// typographic one.
void appendStringLiteral(std::string& out, std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    out.reserve(out.size() + value.size() + 2);
    out.push_back('"');
    // The bytes between two that are replaced go on at once.
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '"' && !endsScriptLine(c)) continue;
        out.append(value, start, i - start);
        if (c == '"') out += "\u201D";
        else out.push_back(' ');
        start = i + 1;
    }
    out.append(value, start);
    out.push_back('"');
}

std::string stringLiteral(std::string_view value) {
    std::string literal;
    appendStringLiteral(literal, value);
    return literal;
}

// The label name of an href: the document writes "#" before it.
std::string_view labelReference(std::optional<std::string_view> href) {
    std::string_view text = valueOr(href);
    if (text.starts_with('#')) text.remove_prefix(1);
    if (!isScriptName(text)) notConvertible("label reference", valueOr(href));
    return text;
}

// An expression as the engine reads it: outside string literals only blanks,
// variable references and the characters in `allowed`; every literal closed.
void requireExpression(std::string_view expression, std::string_view allowed, bool strings,
                       std::string_view what, std::string_view value) {
    for (std::size_t i = 0; i < expression.size();) {
        const char c = expression[i];
        if (c == '"' && strings) {
            const std::size_t close = expression.find('"', i + 1);
            if (close == std::string_view::npos) notConvertible(what, value);
            i = close + 1;
        } else if ((c == '%' || c == '$') && i + 1 < expression.size() &&
                   isNameStart(expression[i + 1])) {
            for (i += 2; i < expression.size() && isNameChar(expression[i]);) ++i;
        } else if (c == ' ' || c == '\t' || allowed.find(c) != std::string_view::npos) {
            ++i;
        } else {
            notConvertible(what, value);
        }
    }
}

constexpr std::string_view numberCharacters = "0123456789+-*/%()";
constexpr std::string_view conditionCharacters = "0123456789+-*/%()=<>!&|";

// Half-width characters as their full-width forms (U+FF01 to U+FF5E).
void appendFullWidth(std::string& out, char c) {
    const unsigned code = 0xFF00u + static_cast<unsigned char>(c) - 0x20u;
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
}

bool isHalfWidthMark(char c) { return c > ' ' && c < 0x7F; }

// Whether the text holds a half-width mark. Eight bytes of multibyte
// characters (Japanese text) are passed over at once.
bool holdsHalfWidthMark(std::string_view text) {
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & highBits) == highBits) continue;
        if (std::any_of(text.begin() + static_cast<std::ptrdiff_t>(i),
                        text.begin() + static_cast<std::ptrdiff_t>(i + 8), isHalfWidthMark))
            return true;
    }
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), isHalfWidthMark);
}

// TAB, LF, VT, FF, CR and space.
bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The offset of the first CR or LF, or npos: a search for each byte (the
// library's search for either of two bytes costs a call per byte of text),
// the second one only up to where the first stopped.
std::size_t findLineEnd(std::string_view text) {
    const std::size_t lf = text.find('\n');
    const std::size_t cr = text.substr(0, lf).find('\r');
    return cr != std::string_view::npos ? cr : lf;
}

// True for a mark of the document's text that half-width text on a script
// line would not show as itself: the backquote that ends it, the click and
// page waits, a "!" that starts a text control ("!w500", "!d", "!sd"), and a
// "/", "#" or "?": the engine reads a "/" there as the end of the line (and
// stops where no line end follows, as in a date "15/1/2007"), a "#" as a
// colour (and stops where six hexadecimal digits do not follow), a "?" as the
// start of an array.
bool endsHalfWidthText(std::string_view text, std::size_t i) {
    const char c = text[i];
    switch (c) {
    case '`':
    case '@':
    case '\\':
    case '?':
    case '/':
    case '#':
        return true;
    case '!': {
        if (i + 1 >= text.size()) return false;
        const char kind = text[i + 1];
        if (kind != 'w' && kind != 'd' && kind != 's') return false;
        std::size_t end = i + 2;
        if (end < text.size() && text[end] >= '0' && text[end] <= '9') return true;
        if (kind == 's' && end < text.size() && text[end] == 'd') ++end;
        return end == text.size() || !isNameChar(text[end]);
    }
    default:
        return false;
    }
}

// The bytes that open half-width text holds as they stand: a space or a
// half-width mark that it shows as itself wherever it stands (none that
// endsHalfWidthText may look at), and the bytes of multibyte characters,
// which are written as they stand whatever the line's head. A table by byte,
// since such text is long runs of them, English or mixed with other
// scripts. Its entries are 0 or 1, so that eight looks are joined by a
// bitwise and without a branch each.
constexpr std::array<unsigned char, 256> standsInHalfWidthText = [] {
    std::array<unsigned char, 256> stands{};
    for (unsigned c = ' '; c < 0x7F; ++c) stands[c] = 1;
    for (const char mark : std::string_view("`@\\?/!#")) stands[static_cast<unsigned char>(mark)] = 0;
    for (unsigned c = 0x80; c < 0x100; ++c) stands[c] = 1;
    return stands;
}();

// The end of the run of such bytes that starts at `from`: eight table looks
// to a test where eight bytes are left.
std::size_t standingRunEnd(std::string_view text, std::size_t from) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto& stands = standsInHalfWidthText;
    std::size_t end = from;
    for (; end + 8 <= text.size(); end += 8) {
        const unsigned char* b = bytes + end;
        if (!(stands[b[0]] & stands[b[1]] & stands[b[2]] & stands[b[3]] & stands[b[4]] & stands[b[5]] &
              stands[b[6]] & stands[b[7]]))
            break;
    }
    while (end < text.size() && stands[bytes[end]]) ++end;
    return end;
}

// Ruby base and reading: the markers "(", "/" and ")" and every other
// half-width character inside them would end or break the ruby.
void appendRubyPart(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A run of bytes of multibyte characters goes on as it stands.
            const std::size_t end = common::highByteRunEnd(text, i + 1);
            out.append(text, i, end - i);
            i = end - 1;
        } else if (isHalfWidthMark(c)) {
            appendFullWidth(out, c);
        } else if (!endsScriptLine(c)) {
            out.push_back(c);
        }
    }
}

// A string literal for a value that may itself start and end with a double
// quote: every double quote inside is the typographic one.
std::string settingLiteral(std::string_view value) {
    std::string literal = "\"";
    for (char c : value) {
        if (endsScriptLine(c)) literal.push_back(' ');
        else if (c == '"') literal += "\u201D";
        else literal.push_back(c);
    }
    literal.push_back('"');
    return literal;
}

// The contents attributes that the forward conversion takes from reserved
// alias names.
bool isReadContentsAttribute(std::string_view name) {
    return name == "tb_curl" || name == "tb_direction" || name == "tb_support" ||
           name == "tb_text_rotation";
}

// A heading id that the alias name "tb_body_<id>" gives back: name
// characters only, and not the name of the caption's alias.
bool isHeadingId(std::string_view id) {
    for (char c : id)
        if (!isNameChar(c)) return false;
    return id != "title";
}

// The picture layer ids "0", "1", "2" as the letters of "ld" and "cl".
std::string positionLetter(std::optional<std::string_view> id) {
    for (std::size_t layer = 0; layer < talebook::layerLetters.size(); ++layer)
        if (id == std::to_string(layer)) return std::string(talebook::layerLetters[layer]);
    throw std::runtime_error("Unknown ID");
}

// Horizontal position codes 1 to 9: left, centre and right in each row.
std::string yokoLetter(std::int32_t code) {
    if (code < 1 || code > 9) throw std::runtime_error("Unknown yoko_pos");
    return std::string(talebook::layerLetters[static_cast<std::size_t>(code - 1) % talebook::layerLetters.size()]);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) {
    for (char c : text)
        if (!isDigit(c)) return false;
    return true;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // Most texts hold none: they are not built again.
    if (text.find(from) == std::string::npos) return;
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t hit = text.find(from); hit != std::string::npos;
         hit = text.find(from, pos)) {
        result.append(text, pos, hit - pos).append(to);
        pos = hit + from.size();
    }
    result.append(text, pos);
    text = std::move(result);
}

}  // namespace

std::vector<std::string> settingDeclarations(const talebook::Talebook& document, DefaultedCharacters* defaulted) {
    std::vector<std::string> declarations;
    nscr::CharsetConverter encoder(nscr::CharsetConverter::Direction::toShiftJis);
    const auto declare = [&](std::string_view name, std::string_view value) {
        const std::size_t before = encoder.defaultedCharacters();
        encoder.append(declarations.emplace_back(), "stralias " + std::string(name) + "," + settingLiteral(value));
        if (defaulted) defaulted->add(encoder.defaultedCharacters() - before, declarations.size());
    };
    if (!document.title.empty()) declare("tb_head_title", document.title);
    if (!document.caption.empty()) declare("tb_body_title", document.caption);
    for (const auto& [id, text] : document.headings) {
        // Alias names are read in lower case: "Ch1" comes back as "ch1".
        std::string lowered(id);
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (isHeadingId(lowered)) declare("tb_body_" + lowered, text);
    }
    for (const auto& [name, value] : document.contentsAttributes)
        if (isReadContentsAttribute(name)) declare(name, value);
    return declarations;
}

void TB2NSVisitor::reserve(std::size_t bytes) {
    promisedBodyRoom_ = common::roomForFill(bytes);
    body_.reserve(std::min(bytes, firstBodyRoom));
}

void TB2NSVisitor::takePromisedBodyRoom() {
    bodyRoomTaken_ = true;
    body_.reserve(promisedBodyRoom_);
}

TB2NSVisitor::TB2NSVisitor(bool nonop, nscr::AliasTable& numAliases)
    : nonop_(nonop), numAliases_(numAliases), variables_(numAliases) {}

std::string TB2NSVisitor::underlineDeclaration() const {
    if (!pictureRow_ || *pictureRow_ == 0) return {};
    return "underline " + std::to_string(talebook::underlineRows[*pictureRow_].underline);
}

std::vector<std::string> TB2NSVisitor::channelDeclarations() const {
    std::vector<std::string> declarations;
    declarations.reserve(channels_.size());
    for (const auto& [name, number] : channels_)
        declarations.push_back(nscr::toShiftJis("numalias " + name + "," + number));
    return declarations;
}

void TB2NSVisitor::visit(const talebook::TBStopbgm&) {
    addLine("bgmstop");
    continuing_ = false;
}

// The visits below look each attribute up once and build their line in the
// storage kept for lines: a document holds a great many of these commands.

void TB2NSVisitor::visit(const talebook::Img& command) {
    const std::optional<std::string_view> id = command.id();
    if (id == "bg") line_.assign("bg ");
    else line_.assign("ld ").append(positionLetter(id)).push_back(',');
    appendStringLiteral(line_, valueOr(command.src()));
    line_.append(",1");
    addLine(line_);
    continuing_ = false;
}

namespace {

// The engine waits no negative time.
int waitMilliseconds(std::string_view seconds) {
    const int milliseconds = talebook::millisecondsOf(seconds);
    if (milliseconds < 0) notConvertible("time", seconds);
    return milliseconds;
}

}  // namespace

void TB2NSVisitor::visit(const talebook::Fg& command) {
    const std::optional<std::string_view> time = command.time();
    const std::string effect = present(time) ? "10," + std::to_string(waitMilliseconds(*time)) : "1";
    const std::optional<std::string_view> id = command.id();
    const std::optional<std::string_view> src = command.src();
    if (id == "bg") {
        line_.assign("bg ");
        appendStringLiteral(line_, valueOr(src));
        line_.append(",").append(effect);
        addLine(line_);
        continuing_ = false;
        return;
    }
    std::string letter;
    if (command.hasPos()) {
        const std::int32_t yokoPos = command.yokoPos();
        letter = yokoLetter(yokoPos);
        if (!pictureRow_) pictureRow_ = static_cast<std::size_t>(yokoPos - 1) / talebook::layerLetters.size();
    }
    else if (present(id))
        letter = positionLetter(id);
    else
        throw std::runtime_error("位置を特定できません");
    if (present(src)) {
        line_.assign("ld ").append(letter).push_back(',');
        appendStringLiteral(line_, *src);
    } else {
        line_.assign("cl ").append(letter);
    }
    line_.append(",").append(effect);
    addLine(line_);
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::Audio& command) {
    const std::string_view id = valueOr(command.id());
    const std::string_view src = valueOr(command.src());
    const bool loop = command.loop();
    bool music = id == "bgm";
    if (id.empty()) {
        if (src.size() <= 4) throw std::runtime_error("ファイル名が不正です");
        music = src.ends_with(".mp3");
    }
    if (music) {
        line_.assign(loop ? "bgm " : "bgmonce ");
    } else if (id.empty()) {
        line_.assign(loop ? "waveloop " : "wave ");
    } else {
        const std::string channel = channelNumber(id);
        line_.assign(loop ? "dwaveloop " : "dwave ").append(channel).push_back(',');
    }
    appendStringLiteral(line_, src);
    addLine(line_);
    continuing_ = false;
}

// A channel given by number is used as written; a name is numbered on first use.
std::string TB2NSVisitor::channelNumber(std::string_view id) {
    if (allDigits(id)) {
        try {
            if (common::toInt32(id) >= 0) return std::string(id);
        } catch (const std::runtime_error&) {
        }
        notConvertible("sound channel", id);
    }
    if (!isScriptName(id)) notConvertible("sound channel", id);
    if (const std::string* number = channels_.find(id)) return *number;
    std::string number = std::to_string(channels_.size());
    channels_.set(id, number);
    return number;
}

void TB2NSVisitor::visit(const talebook::Br& command) {
    if (const std::optional<std::string_view> id = command.id(); present(id)) {
        if (!isScriptName(*id)) notConvertible("label", *id);
        line_.assign(1, '*').append(*id);
        addLine(line_);
    }
    // The break is the end of the text line that is open, if any.
    continuing_ = false;
}

// Every line is written in the script code page: file names, labels and
// conditions too, so that the engine (and the forward conversion) reads back
// the characters the document held.
void TB2NSVisitor::addLine(std::string_view utf8) {
    appendEncoded(utf8, lineCount_ + 1);
    endLine();
}

void TB2NSVisitor::appendEncoded(std::string_view utf8, std::size_t line) {
    // Most command lines are ASCII: onto the body at once, without a copy
    // made by the converter first.
    if (nscr::passesUnchanged(utf8)) {
        appendBody(utf8);
        return;
    }
    encoded_.clear();
    const std::size_t before = encoder_.defaultedCharacters();
    encoder_.append(encoded_, utf8);
    defaulted_.add(encoder_.defaultedCharacters() - before, line);
    appendBody(encoded_);
}

void TB2NSVisitor::endLine() {
    appendBody(lineEnd);
    ++lineCount_;
    rubyEndsLine_ = false;
}

// Text goes on on the open text line while the document does not break it.
// A text line never ends in "/" (go on to the next line without a break): the
// engine refuses that under "linepage", which every script written here
// declares. So text that the document does not break (it stood before a
// click wait, a page wait or a command) comes back with a line break there.
void TB2NSVisitor::appendText(std::string_view utf8) {
    if (continuing_ && !body_.empty()) {
        // Every line has its line end; the text goes on before it.
        body_.resize(body_.size() - lineEnd.size());
        appendEncoded(utf8, lineCount_);
    } else {
        appendEncoded(utf8, lineCount_ + 1);
        ++lineCount_;
    }
    appendBody(lineEnd);
    continuing_ = true;
    rubyEndsLine_ = false;
}

// The document's own text for the open text line. The engine reads a line
// whose first mark is half-width as a command, so such a line starts with a
// backquote, which makes it half-width text up to the next backquote; on a
// line that starts with full-width text, a half-width mark could start a
// command, a comment or a text control. So a line whose text holds any
// half-width mark starts with the backquote; where a full-width line is
// already open, the text goes on on a line of its own that starts with a
// backquote (the script shows a line break there: no line may end in "/"),
// or, on a line that must stay one, is written full-width. A
// NUL inside the text continues it, without the indentation that follows.
void TB2NSVisitor::appendLiteral(std::string& out, std::string_view text, bool oneLine) {
    bool afterBreak = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (lineHead_ == LineHead::halfWidth && halfWidthOpen_ && !afterBreak &&
            standsInHalfWidthText[static_cast<unsigned char>(c)]) {
            // Inside open half-width text, a run of marks that show as
            // themselves and of multibyte characters is written as it stands.
            const std::size_t end = standingRunEnd(text, i + 1);
            out.append(text, i, end - i);
            i = end - 1;
            continue;
        }
        if (endsScriptLine(c)) {
            afterBreak = true;
            continue;
        }
        const bool blank = c == ' ' || c == '\t';
        if (blank && afterBreak) continue;
        if (!blank) afterBreak = false;
        if (lineHead_ == LineHead::open && !blank) {
            // Full-width text followed by half-width text starts a half-width
            // line too, which shows both as written.
            const bool halfWidth = holdsHalfWidthMark(text.substr(i));
            lineHead_ = halfWidth ? LineHead::halfWidth : LineHead::fullWidth;
            if (lineHead_ == LineHead::halfWidth) {
                out.push_back('`');
                halfWidthOpen_ = true;
            }
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A run of bytes of multibyte characters is written as it stands
            // whatever the line's head: none of them is a mark, a blank or a
            // line end.
            const std::size_t end = common::highByteRunEnd(text, i + 1);
            out.append(text, i, end - i);
            i = end - 1;
            continue;
        }
        if (lineHead_ == LineHead::halfWidth) {
            // After a variable or a ruby, half-width text starts again with a
            // backquote: outside it the engine would drop blanks and read
            // words as commands.
            if (!halfWidthOpen_ && (blank || isHalfWidthMark(c))) {
                out.push_back('`');
                halfWidthOpen_ = true;
            }
            if (halfWidthOpen_ && endsHalfWidthText(text, i)) appendFullWidth(out, c);
            else out.push_back(c);
        } else if (!blank && !oneLine && isHalfWidthMark(c) && lineHead_ == LineHead::fullWidth) {
            // Half-width text goes on, as written, on a line of its own that
            // starts with a backquote.
            out += lineEnd;
            out.push_back('`');
            ++lineCount_;
            lineHead_ = LineHead::halfWidth;
            halfWidthOpen_ = true;
            if (endsHalfWidthText(text, i)) appendFullWidth(out, c);
            else out.push_back(c);
        } else if (!blank && (c == '@' || c == '\\' || c == '/' || isHalfWidthMark(c))) {
            appendFullWidth(out, c);
        } else {
            out.push_back(c);
        }
    }
}

// Closes the half-width text of the open line before a variable or a ruby,
// which the engine reads only outside it.
void TB2NSVisitor::leaveHalfWidthText(std::string& out) {
    if (lineHead_ != LineHead::halfWidth || !halfWidthOpen_) return;
    out.push_back('`');
    halfWidthOpen_ = false;
}

// A line end in a text run is where a line of the document ended: the script
// had its text line end without a break ("/", "@" or "\\") and empty lines
// before the next line. The first line end after text ends the script line
// written for it (the line cannot go on to the next one); every other line
// end is an empty line. The text after them starts a line of its own, so the
// engine never reads it as part of a command.
void TB2NSVisitor::visit(const talebook::Text& command) {
    std::string_view text = command.text();
    for (std::size_t lineEnd = findLineEnd(text); lineEnd != std::string_view::npos;
         lineEnd = findLineEnd(text)) {
        if (lineEnd > 0) appendTextRun(text.substr(0, lineEnd));
        std::size_t end = lineEnd;
        while (end < text.size() && isWhiteSpace(text[end])) ++end;
        std::size_t lineEnds = common::countLineEnds(text, lineEnd, end);
        if (continuing_ && lineEnds > 0) {
            --lineEnds;
            continuing_ = false;
        }
        for (std::size_t i = 0; i < lineEnds; ++i) visit(talebook::Blank());
        text.remove_prefix(end);
        if (text.empty()) return;
    }
    appendTextRun(text);
}

void TB2NSVisitor::appendTextRun(std::string_view text) {
    if (!continuing_) lineHead_ = LineHead::open;
    // Most text shows no variable ("#{" starts every one): nothing to rewrite.
    line_.clear();
    if (text.find("#{") == std::string::npos) {
        appendLiteral(line_, text);
    } else {
        variables_.appendTextVariables(
            line_, text, [this](std::string& out, std::string_view part, bool beforeReference) {
                appendLiteral(out, part);
                if (!beforeReference) return;
                // A variable reference is shown as text wherever it stands.
                if (lineHead_ == LineHead::open) lineHead_ = LineHead::fullWidth;
                leaveHalfWidthText(out);
            });
    }
    appendText(line_);
}

void TB2NSVisitor::visit(const talebook::Ruby& command) {
    if (!continuing_ || lineHead_ == LineHead::open) lineHead_ = LineHead::fullWidth;
    // Built in the storage of the text line, kept from ruby to ruby.
    line_.clear();
    leaveHalfWidthText(line_);
    line_ += '(';
    appendRubyPart(line_, command.base);
    line_ += '/';
    appendRubyPart(line_, command.reading);
    line_ += ')';
    appendText(line_);
    rubyEndsLine_ = true;
}

void TB2NSVisitor::visit(const talebook::Nav& command) {
    if (command.heading) {
        lineHead_ = LineHead::open;
        std::string heading;
        // The heading is the one line before the choices.
        appendLiteral(heading, command.heading->text(), true);
        addLine(heading);
    }
    for (const auto& link : command.links) addChoice(*link);
    if (choicesError_) {
        const std::string error = std::move(*choicesError_);
        choicesError_.reset();
        throw std::runtime_error(error);
    }
    if (!choices_.empty()) {
        choices_.pop_back();  // the last ","
        appendBody("select ");
        appendBody(choices_);  // in the code page already
        defaulted_.add(choicesDefaulted_, lineCount_ + 1);
        choicesDefaulted_ = 0;
        endLine();
        choices_.clear();
    }
    continuing_ = false;
}

void TB2NSVisitor::addChoice(const talebook::A& link) {
    if (choicesError_) return;
    try {
        std::string choice = stringLiteral(link.text());
        choice.append(",*").append(labelReference(link.href())).push_back(',');
        const std::size_t before = encoder_.defaultedCharacters();
        encoder_.append(choices_, choice);
        choicesDefaulted_ += encoder_.defaultedCharacters() - before;
    } catch (const std::runtime_error& error) {
        choicesError_ = error.what();
    }
}

void TB2NSVisitor::visit(const talebook::A& command) {
    const std::string_view label = labelReference(command.href());
    if (const std::optional<std::string_view> cond = command.cond(); present(cond)) {
        std::string condition(*cond);
        replaceAll(condition, "＞", ">");
        replaceAll(condition, "＜", "<");
        const bool strings = isStringExpression(condition);
        condition = strings ? variables_.toStringVariables(condition)
                            : variables_.toNumberVariables(condition);
        // The document writes string literals in single quotes, the engine
        // reads them in double quotes.
        replaceAll(condition, "'", "\"");
        requireExpression(condition, conditionCharacters, strings, "condition", *cond);
        line_.assign("if ").append(condition).append(" goto *").append(label);
    } else {
        line_.assign("goto *").append(label);
    }
    addLine(line_);
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::TBClose&) {
    addLine("end");
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::TBWait& command) {
    // A wait inside a text line stays inside it, as the text control the
    // forward conversion reads as this wait; the text after it starts again
    // with its own backquote, so that its digits do not join the time.
    const std::optional<std::string_view> time = command.time();
    if (present(time) && continuing_ && lineHead_ != LineHead::open) {
        std::string wait = "!w" + std::to_string(waitMilliseconds(*time));
        leaveHalfWidthText(wait);
        appendText(wait);
        return;
    }
    if (present(time))
        addLine("wait " + std::to_string(waitMilliseconds(*time)));
    else
        addLine("lrclick");
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::Video& command) {
    line_.assign("movie ");
    appendStringLiteral(line_, valueOr(command.src()));
    addLine(line_);
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::TBLet& command) {
    const std::string_view name = valueOr(command.name());
    const std::string_view text = valueOr(command.text());
    // "inc" and "dec" give an assignment without "calc" that adds or takes
    // one: written back as the same command, it comes back the same.
    if (!command.getAttribute("calc") && text.starts_with(name) &&
        (text.substr(name.size()) == " + 1" || text.substr(name.size()) == " - 1")) {
        const std::string variable = variables_.variableReference(name, '%');
        if (!variable.empty()) {
            addLine((text.substr(name.size()) == " + 1" ? "inc " : "dec ") + variable);
            continuing_ = false;
            return;
        }
    }
    std::string variable;
    std::string value;
    const bool calc = command.calc();
    if (calc && isStringExpression(text)) {
        variable = variables_.variableReference(name, '$');
        value = variables_.toStringVariables(text);
        replaceAll(value, "'", "\"");
        requireExpression(value, "+", true, "string value", text);
    } else if (calc) {
        variable = variables_.variableReference(name, '%');
        value = variables_.toNumberVariables(text);
        requireExpression(value, numberCharacters, false, "number value", text);
    } else {
        variable = variables_.variableReference(name, '$');
        value = variables_.toStringVariables(text);
        // Literal text without variables becomes a string literal.
        if (value == text) value = stringLiteral(value);
        else requireExpression(value, "+", true, "string value", text);
    }
    if (variable.empty()) notConvertible("variable", name);
    line_.assign("mov ").append(variable).append(",").append(value);
    addLine(line_);
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::TBNop& command) {
    if (nonop_) return;  // a dropped comment does not end a text line
    line_.assign(1, ';');
    appendOneLine(line_, command.text());
    addLine(line_);
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::TBStopAllse&) {
    addLine("stop");
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::Input& command) {
    // A length in digits is written as it stands; any other keeps the
    // engine's usual 64.
    std::string maxLength(valueOr(command.getAttribute("maxlength")));
    if (maxLength.empty() || !allDigits(maxLength)) {
        numAliases_.set(maxLengthAlias_, "64");
        maxLength = maxLengthAlias_;
    }
    numAliases_.set(zenkakuAlias_, "0");
    const std::string_view variable = valueOr(command.name());
    const std::string name = variables_.variableReference(variable, '$');
    if (name.empty()) notConvertible("variable", variable);
    line_.assign("input ").append(name).push_back(',');
    appendStringLiteral(line_, valueOr(command.title()));
    line_.push_back(',');
    appendStringLiteral(line_, valueOr(command.placeholder()));
    line_.append(",").append(maxLength).append(",").append(zenkakuAlias_);
    addLine(line_);
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::Blank&) {
    // The reading gives the line end after a ruby as an empty line: there it
    // ends the text line that the ruby closes.
    if (rubyEndsLine_ && continuing_) {
        rubyEndsLine_ = false;
        lineHead_ = LineHead::open;
        continuing_ = false;
        return;
    }
    // An empty line gives an empty line, and text after it starts a line of
    // its own.
    addLine({});
    lineHead_ = LineHead::open;
    continuing_ = false;
}

}  // namespace tb2ns
