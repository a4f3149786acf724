#include "sceneport/statements.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "sceneport/choices.h"
#include "sceneport/jumps.h"
#include "sceneport/media.h"
#include "sceneport/message_text.h"
#include "sceneport/token_stream.h"
#include "sceneport/variables.h"
#include "talebook/commands.h"

namespace sceneport {
namespace {

using talebook::CommandList;
using talebook::CommandPtr;

// The line's commands so far, who is offered them as they come, and what the
// line leaves out.
struct LineOutput {
    CommandList& commands;
    CompleteCommands& complete;
    LineDrops& drops;
    // Commands after a condition were left out.
    bool conditionalLeftOut = false;

    void push_back(CommandPtr command) { commands.push_back(std::move(command)); }
    // After a statement: a lone command is never complete, and a lone choice
    // block's links were offered as they were read.
    void offer() {
        if (commands.size() >= complete.offerFrom()) complete.offer(commands);
    }
    // After each link of a choice block, which may be the line's only command.
    void offerLink() {
        complete.offer(commands);
    }
};

// A statement handler appends what it made for its command word.
using Statement = void (*)(TokenStream&, ForwardRun&, LineOutput&);

template <typename Command>
void plain(TokenStream&, ForwardRun& run, LineOutput& result) {
    result.push_back(run.commands.make<Command>());
}

bool isStatementSeparator(const Token& token) { return token.type == TokenType::operator_ && token.text == ":"; }

// The parameters of a command word that has no handler: parameter tokens,
// with the "," and spaces between them, up to a ":" or the first token that
// is no parameter (text, ruby, a text control, a comment), which the loop
// then handles as ever. Shown as text, they would be story text the script
// never shows.
void skipParameters(TokenStream& stream) {
    while (stream.hasNext()) {
        const TokenType type = stream.peekType();
        // Separators are one byte long: the type and the first byte tell them.
        const char first = stream.rest().front();
        const bool separator = type == TokenType::otherChar && first == ',';
        const bool statementSeparator = type == TokenType::operator_ && first == ':';
        if (statementSeparator || (!separator && !nscr::isParameterType(type))) return;
        stream.next();
    }
}

// The rest of a line after a condition's command. The engine runs it only when
// the condition holds (after a conditional jump, never), and the document can
// make only a jump conditional: it gives no command, only its comment's
// tb_nop. Returns whether anything but spaces, separators and a comment was
// left out.
bool leaveOutRestOfLine(TokenStream& stream, ForwardRun& run, CommandList& result) {
    bool leftOut = false;
    while (stream.hasNext()) {
        const Token& token = stream.next();
        if (token.type == TokenType::comment)
            convertMessageToken(token, stream, run, result);
        else if (token.type != TokenType::space && !isStatementSeparator(token))
            leftOut = true;
    }
    return leftOut;
}

// A statement whose parameters ask for what the document cannot hold is left
// out like a word without an element, named in the warnings with what it asks
// for ("bg white", "caption $0"); the stream stands after its parameters.
void leaveOut(std::string word, TokenStream& stream, LineOutput& result) {
    result.drops.words.push_back(std::move(word));
    skipParameters(stream);
}

// A background of one colour: the document has no picture for it.
void bgStatement(TokenStream& stream, ForwardRun& run, LineOutput& result) {
    if (std::optional<std::string> colour = readBackgroundColour(stream)) {
        leaveOut("bg " + *colour, stream, result);
        return;
    }
    result.push_back(convertBg(stream, run));
}

// A caption held in a string variable: its text is known only when the
// script runs.
void captionStatement(TokenStream& stream, ForwardRun& run, LineOutput& result) {
    if (stream.hasValue() && stream.isKind(TokenType::strVar)) {
        leaveOut("caption " + std::string(stream.next().text), stream, result);
        return;
    }
    result.push_back(convertCaption(stream, run));
}

void clStatement(TokenStream& stream, ForwardRun& run, LineOutput& result) {
    convertCl(stream, run, result.commands);
}

// The rest of the line after a condition's command is left out: a condition
// whose command is no jump gives a tb_nop, and its command word is left out
// already.
void ifStatement(TokenStream& stream, ForwardRun& run, LineOutput& result) {
    CommandPtr command = convertIf(stream, run);
    const talebook::Command& made = *command;
    const bool jump = typeid(made) == typeid(talebook::A);
    result.push_back(std::move(command));
    result.conditionalLeftOut = leaveOutRestOfLine(stream, run, result.commands) || !jump;
}

void gotoStatement(TokenStream& stream, ForwardRun& run, LineOutput& result) {
    result.push_back(convertGoto(stream, run));
}

// One link per label: they are offered as they come.
void tablegotoStatement(TokenStream& stream, ForwardRun& run, LineOutput& result) {
    convertTablegoto(stream, run, [&result](CommandPtr link) {
        result.push_back(std::move(link));
        result.offer();
    });
}

// The block is made first and its links offered as they are read, so that
// the driver may write a long block as it comes.
void selectStatement(TokenStream& stream, ForwardRun& run, LineOutput& result) {
    auto nav = run.commands.make<talebook::Nav>();
    result.push_back(nav);
    readChoices(stream, run, [&nav, &result](std::shared_ptr<talebook::A> link) {
        nav->links.push_back(std::move(link));
        result.offerLink();
    });
}

// A handler of a command word that gives one command: the loop appends it,
// a call less for most statements.
using OneCommand = CommandPtr (*)(TokenStream&, ForwardRun&);

// A command word and its handler, one of the two kinds.
struct StatementWord {
    std::string_view word;
    OneCommand one = nullptr;
    Statement handler = nullptr;

    constexpr StatementWord() = default;
    constexpr StatementWord(std::string_view word, OneCommand one) : word(word), one(one) {}
    constexpr StatementWord(std::string_view word, Statement handler) : word(word), handler(handler) {}
};

// Command words are compared with letter case significant.
constexpr StatementWord statementWords[] = {
    {"bg", bgStatement},
    {"ld", convertLd},
    {"cl", clStatement},
    {"bgm", convertBgm},
    {"bgmstop", plain<talebook::TBStopbgm>},
    {"wave", convertWave},
    {"waveloop", convertWaveloop},
    {"dwave", convertDwave},
    {"dwaveloop", convertDwaveloop},
    {"stop", plain<talebook::TBStopAllse>},
    {"movie", convertMovie},
    {"wait", convertWait},
    {"end", plain<talebook::TBClose>},
    {"mov", convertMov},
    {"inc", convertInc},
    {"dec", convertDec},
    {"if", ifStatement},
    {"goto", gotoStatement},
    {"tablegoto", tablegotoStatement},
    {"select", selectStatement},
    {"input", convertInput},
    {"caption", captionStatement},
};

// Every word of a line is looked up, and command words are short (at most
// sixteen bytes, which the comparison below relies on): their length and
// first and last bytes tell the table's words apart, each in a slot of its
// own, so that a word is found by one comparison.
constexpr std::size_t statementSlotCount = 64;

constexpr std::size_t statementSlot(std::string_view word) {
    const auto byte = [](char c) { return static_cast<std::size_t>(static_cast<unsigned char>(c)); };
    return (word.size() * 4 + byte(word.front()) + byte(word.back()) * 6) % statementSlotCount;
}

// Two words in one slot, or a word too long, stop the compilation here.
constexpr auto statementSlots = [] {
    std::array<StatementWord, statementSlotCount> slots{};
    for (const StatementWord& entry : statementWords) {
        StatementWord& slot = slots[statementSlot(entry.word)];
        if (!slot.word.empty()) throw "two command words share a slot";
        if (entry.word.size() > 16) throw "a command word too long to be compared in two pieces";
        slot = entry;
    }
    return slots;
}();

// Whether two words of the same length, from 1 to 16 bytes, are the same:
// each is read as two pieces of a size that fits it, from its start and
// from its end (which overlap where it is shorter than both), so that every
// byte is compared without a loop or a call.
template <typename Piece>
bool samePieces(const char* a, const char* b, std::size_t size) {
    Piece a1, a2, b1, b2;
    std::memcpy(&a1, a, sizeof a1);
    std::memcpy(&b1, b, sizeof b1);
    std::memcpy(&a2, a + size - sizeof a2, sizeof a2);
    std::memcpy(&b2, b + size - sizeof b2, sizeof b2);
    return a1 == b1 && a2 == b2;
}

bool sameShortWord(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size >= 8) return samePieces<std::uint64_t>(a.data(), b.data(), size);
    if (size >= 4) return samePieces<std::uint32_t>(a.data(), b.data(), size);
    if (size >= 2) return samePieces<std::uint16_t>(a.data(), b.data(), size);
    return a.front() == b.front();
}

// The entry of a command word; null for any other word.
const StatementWord* findStatement(std::string_view word) {
    if (word.empty()) return nullptr;
    const StatementWord& slot = statementSlots[statementSlot(word)];
    if (slot.word.size() != word.size() || !sameShortWord(slot.word, word)) return nullptr;
    return &slot;
}

bool isMessageToken(TokenType type) {
    switch (type) {
    case TokenType::textRun:
    case TokenType::ruby:
    case TokenType::numVar:
    case TokenType::strVar:
    case TokenType::comment:
    case TokenType::label:
        return true;
    default:
        return false;
    }
}

// Half-width tokens that, inside a statement of Japanese text, are text the
// author wrote ("CD", "100", "?"), which the document leaves out.
bool isHalfWidthText(const Token& token) {
    switch (token.type) {
    case TokenType::symbol:
    case TokenType::number:
    case TokenType::otherChar:
    case TokenType::leftParen:
    case TokenType::rightParen:
    case TokenType::leftBracket:
    case TokenType::rightBracket:
    case TokenType::stringLiteral:
    case TokenType::labelRef:
        return true;
    case TokenType::operator_:
        return !isStatementSeparator(token);
    default:
        return false;
    }
}

// For each byte of the line, whether the ":"-separated statement it stands
// in holds Japanese text (a text run or a ruby): there, a word that is no
// command is text. Kept by the offset of the token's first byte, since
// handlers take tokens of their own.
void markTextStatements(const nscr::LineTokens& tokens, std::vector<bool>& inText) {
    inText.assign(tokens.end(), false);
    std::size_t begin = 0;
    bool text = false;
    for (std::size_t i = 0; i <= tokens.end();) {
        if (i == tokens.end() || (tokens.typeAt(i) == TokenType::operator_ && tokens.line()[i] == ':')) {
            if (text) std::fill(inText.begin() + static_cast<std::ptrdiff_t>(begin),
                                inText.begin() + static_cast<std::ptrdiff_t>(i), true);
            if (i == tokens.end()) break;
            begin = i + 1;
            text = false;
        } else if (tokens.typeAt(i) == TokenType::textRun || tokens.typeAt(i) == TokenType::ruby) {
            text = true;
        }
        i = tokens.endOf(i);
    }
}

}  // namespace

bool convertStatements(const nscr::LineTokens& tokens, ForwardRun& run, CommandList& result, LineDrops& drops,
                       std::vector<bool>& textStatements, CompleteCommands& complete) {
    LineOutput output{result, complete, drops};
    // Which statements hold Japanese text matters only for a word that is no
    // command and for half-width text: most lines have neither, and are not
    // walked for it.
    bool marked = false;
    const auto inTextAt = [&](std::size_t position) {
        if (!marked) markTextStatements(tokens, textStatements);
        marked = true;
        return static_cast<bool>(textStatements[position]);
    };
    auto dropText = [&drops](std::string_view text) {
        if (drops.hasAsciiText) return;
        drops.hasAsciiText = true;
        drops.asciiText = text;
    };
    TokenStream stream(tokens, run.aliases);
    while (stream.hasNext()) {
        const std::size_t position = stream.position();
        const Token token = stream.next();
        if (token.type == TokenType::symbol) {
            if (const StatementWord* statement = findStatement(token.text)) {
                if (statement->one) output.push_back(statement->one(stream, run));
                else statement->handler(stream, run, output);
            } else if (token.text == "notif") {
                // "notif" runs the rest of its line when its condition fails,
                // which the document cannot say: the rest is left out as after
                // a condition whose command is no jump.
                leaveOutRestOfLine(stream, run, result);
                output.conditionalLeftOut = true;
                continue;
            } else {
                if (inTextAt(position)) dropText(token.text);
                else drops.words.emplace_back(token.text);
                skipParameters(stream);
                continue;
            }
        } else if (isMessageToken(token.type)) {
            convertMessageToken(token, stream, run, result);
        } else if (token.type == TokenType::textCtrl) {
            if (CommandPtr wait = convertTextWait(run, token.text)) result.push_back(std::move(wait));
        } else if (isHalfWidthText(token) && inTextAt(position)) {
            dropText(token.text);
        }
        output.offer();
    }
    return output.conditionalLeftOut;
}

}  // namespace sceneport
