#include "tb2ns/visitor.h"

#include <cstdint>
#include <sys/mman.h>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "import/nscr/charset.h"

namespace tb2ns {
namespace {

constexpr std::string_view lineEnd = "\r\n";

// Attributes that are missing or empty count as absent.
bool present(std::optional<std::string_view> value) { return value && !value->empty(); }

std::string_view valueOr(std::optional<std::string_view> value) {
    return value ? *value : std::string_view();
}

// The document writes "#" before every label name.
std::string_view labelReference(std::optional<std::string_view> href) {
    std::string_view text = valueOr(href);
    return text.empty() ? text : text.substr(1);
}

// The picture layer ids "0", "1", "2" as the letters of "ld" and "cl".
std::string positionLetter(std::optional<std::string_view> id) {
    if (id == "0") return "l";
    if (id == "1") return "c";
    if (id == "2") return "r";
    throw std::runtime_error("Unknown ID");
}

// Horizontal position codes 1 to 9: left, centre and right in each row.
std::string yokoLetter(std::int32_t code) {
    if (code < 1 || code > 9) throw std::runtime_error("Unknown yoko_pos");
    static constexpr const char* letters[] = {"l", "c", "r"};
    return letters[(code - 1) % 3];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) {
    for (char c : text)
        if (!isDigit(c)) return false;
    return true;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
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

[[noreturn]] void badTime(std::string_view seconds, const char* what) {
    throw std::runtime_error(std::string("time ") + what + ": \"" + std::string(seconds) + "\"");
}

}  // namespace

// The digits are worked on as text so that a value such as "0.3" gives
// exactly 300, which binary floating point would not promise.
int millisecondsOf(std::string_view seconds) {
    constexpr std::int64_t maxMilliseconds = std::numeric_limits<std::int32_t>::max();
    std::size_t pos = 0;
    bool negative = false;
    if (pos < seconds.size() && (seconds[pos] == '+' || seconds[pos] == '-'))
        negative = seconds[pos++] == '-';
    const std::size_t wholeStart = pos;
    std::int64_t milliseconds = 0;
    for (; pos < seconds.size() && isDigit(seconds[pos]); ++pos) {
        milliseconds = milliseconds * 10 + 1000 * (seconds[pos] - '0');
        // One past the largest value still fits the negative range.
        if (milliseconds > maxMilliseconds + 1) badTime(seconds, "is out of range");
    }
    bool hasDigits = pos > wholeStart;
    if (pos < seconds.size() && seconds[pos] == '.') {
        ++pos;
        // Decimals past the third are cut off: the result rounds toward zero.
        for (std::int64_t unit = 100; pos < seconds.size() && isDigit(seconds[pos]);
             ++pos, unit /= 10, hasDigits = true)
            milliseconds += unit * (seconds[pos] - '0');
    }
    if (!hasDigits || pos != seconds.size()) badTime(seconds, "is not a decimal number of seconds");
    if (negative) milliseconds = -milliseconds;
    if (milliseconds > maxMilliseconds || milliseconds < -maxMilliseconds - 1)
        badTime(seconds, "is out of range");
    return static_cast<int>(milliseconds);
}

void TB2NSVisitor::reserve(std::size_t bytes) {
    body_.reserve(bytes);
    // The body is written once from start to end: large pages make touching
    // it for the first time cheaper. Only advice; nothing depends on it.
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(body_.data());
    const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (begin + body_.capacity()) & ~(hugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

TB2NSVisitor::TB2NSVisitor(bool nonop, nscr::AliasTable& numAliases)
    : nonop_(nonop), numAliases_(numAliases), variables_(numAliases) {}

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

void TB2NSVisitor::visit(const talebook::Img& command) {
    const std::string src = nscr::quote(valueOr(command.src()));
    if (command.id() == "bg")
        addLine("bg " + src + ",1");
    else
        addLine("ld " + positionLetter(command.id()) + "," + src + ",1");
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::Fg& command) {
    const std::string effect =
        present(command.time()) ? "10," + std::to_string(millisecondsOf(*command.time())) : "1";
    if (command.id() == "bg") {
        addLine("bg " + nscr::quote(valueOr(command.src())) + "," + effect);
        continuing_ = false;
        return;
    }
    std::string letter;
    if (command.hasPos())
        letter = yokoLetter(command.yokoPos());
    else if (present(command.id()))
        letter = positionLetter(command.id());
    else
        throw std::runtime_error("位置を特定できません");
    if (present(command.src()))
        addLine("ld " + letter + "," + nscr::quote(*command.src()) + "," + effect);
    else
        addLine("cl " + letter + "," + effect);
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::Audio& command) {
    const std::string_view id = valueOr(command.id());
    const std::string_view src = valueOr(command.src());
    const std::string quoted = nscr::quote(src);
    const bool loop = command.loop();
    bool music = id == "bgm";
    if (id.empty()) {
        if (src.size() <= 4) throw std::runtime_error("ファイル名が不正です");
        music = src.ends_with(".mp3");
    }
    if (music)
        addLine((loop ? "bgm " : "bgmonce ") + quoted);
    else if (id.empty())
        addLine((loop ? "waveloop " : "wave ") + quoted);
    else
        addLine((loop ? "dwaveloop " : "dwave ") + channelNumber(id) + "," + quoted);
    continuing_ = false;
}

// A channel given by number is used as written; a name is numbered on first use.
std::string TB2NSVisitor::channelNumber(std::string_view id) {
    if (allDigits(id)) return std::string(id);
    if (const std::string* number = channels_.find(id)) return *number;
    std::string number = std::to_string(channels_.size());
    channels_.set(id, number);
    return number;
}

void TB2NSVisitor::visit(const talebook::Br& command) {
    if (present(command.id())) {
        std::string label = "*";
        label += *command.id();
        addLine(label);
    }
    continuing_ = false;
}

// Every line is written in the script code page: file names, labels and
// conditions too, so that the engine (and the forward conversion) reads back
// the characters the document held.
void TB2NSVisitor::addLine(std::string_view utf8) {
    encoder_.append(body_, utf8);
    body_ += lineEnd;
}

void TB2NSVisitor::appendText(std::string_view utf8) {
    if (continuing_ && !body_.empty()) {
        // Every line has its line end; the last one's moves behind the text.
        body_.resize(body_.size() - lineEnd.size());
        encoder_.append(body_, utf8);
        body_ += lineEnd;
    } else {
        addLine(utf8);
    }
    continuing_ = true;
}

void TB2NSVisitor::visit(const talebook::Text& command) {
    const std::string& text = command.text();
    // Most text shows no variable ("#{" starts every one): nothing to rewrite.
    if (text.find("#{") == std::string::npos)
        appendText(text);
    else
        appendText(variables_.expandTextVariables(text));
}

void TB2NSVisitor::visit(const talebook::Ruby& command) {
    appendText("(" + command.base + "/" + command.reading + ")");
}

void TB2NSVisitor::visit(const talebook::Nav& command) {
    if (command.heading) addLine(command.heading->text());
    if (!command.links.empty()) {
        std::string choices = "select ";
        for (const auto& link : command.links) {
            choices.append(nscr::quote(link->text())).append(",*");
            choices.append(labelReference(link->href())).push_back(',');
        }
        choices.pop_back();
        addLine(choices);
    }
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::A& command) {
    if (present(command.cond())) {
        std::string condition(*command.cond());
        replaceAll(condition, "＞", ">");
        replaceAll(condition, "＜", "<");
        condition = isStringExpression(condition) ? variables_.toStringVariables(condition)
                                                  : variables_.toNumberVariables(condition);
        addLine("if " + condition + " goto *" +
                         std::string(labelReference(command.href())));
    } else {
        addLine("goto *" + std::string(labelReference(command.href())));
    }
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::TBClose&) {
    addLine("end");
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::TBWait& command) {
    if (present(command.time()))
        addLine("wait " + std::to_string(millisecondsOf(*command.time())));
    else
        addLine("lrclick");
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::Video& command) {
    addLine("movie " + nscr::quote(valueOr(command.src())));
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::TBLet& command) {
    const std::string_view name = valueOr(command.name());
    const std::string_view text = valueOr(command.text());
    std::string variable;
    std::string value;
    if (command.calc() && isStringExpression(text)) {
        variable = variables_.toStringVariables(name);
        value = variables_.toStringVariables(text);
        replaceAll(value, "'", "\"");
    } else if (command.calc()) {
        variable = variables_.toNumberVariables(name);
        value = variables_.toNumberVariables(text);
    } else {
        variable = variables_.toStringVariables(name);
        value = variables_.toStringVariables(text);
        // Literal text without variables becomes a string literal.
        if (value == text) value = nscr::quote(value);
    }
    addLine("mov " + variable + "," + value);
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::TBNop& command) {
    if (nonop_) return;  // a dropped comment does not end a text line
    addLine(";" + command.text());
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::TBStopAllse&) {
    addLine("stop");
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::Input& command) {
    numAliases_.set(maxLengthAlias_, "64");
    numAliases_.set(zenkakuAlias_, "0");
    const std::string name = variables_.toStringVariables(valueOr(command.name()));
    const std::string title = nscr::quote(valueOr(command.title()));
    const std::string placeholder = nscr::quote(valueOr(command.placeholder()));
    addLine("input " + name + "," + title + "," + placeholder + "," + maxLengthAlias_ + "," +
            zenkakuAlias_);
    continuing_ = false;
}

void TB2NSVisitor::visit(const talebook::Blank&) {
    // An empty line leaves a text line open: text, blank, text joins the texts.
    addLine({});
}

}  // namespace tb2ns
