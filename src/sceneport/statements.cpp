#include "sceneport/statements.h"

#include <memory>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "sceneport/choices.h"
#include "sceneport/media.h"
#include "sceneport/message_text.h"
#include "sceneport/token_stream.h"
#include "sceneport/variables.h"
#include "talebook/commands.h"

namespace sceneport {
namespace {

using talebook::CommandList;
using talebook::CommandPtr;

// A statement handler appends what it made for its command word.
using Statement = void (*)(TokenStream&, ForwardRun&, CommandList&);

template <CommandPtr (*handler)(TokenStream&, const ForwardRun&)>
void one(TokenStream& stream, ForwardRun& run, CommandList& result) {
    result.push_back(handler(stream, run));
}

template <CommandPtr (*handler)(TokenStream&, ForwardRun&)>
void oneMutable(TokenStream& stream, ForwardRun& run, CommandList& result) {
    result.push_back(handler(stream, run));
}

template <typename Command>
void plain(TokenStream&, ForwardRun&, CommandList& result) {
    result.push_back(std::make_shared<Command>());
}

void clStatement(TokenStream& stream, ForwardRun& run, CommandList& result) {
    for (auto& command : convertCl(stream, run)) result.push_back(std::move(command));
}

void gotoStatement(TokenStream& stream, ForwardRun& run, CommandList& result) {
    result.push_back(convertGoto(stream, run));
}

void tablegotoStatement(TokenStream& stream, ForwardRun& run, CommandList& result) {
    for (auto& command : convertTablegoto(stream, run)) result.push_back(std::move(command));
}

// Command words are compared with letter case significant.
const std::unordered_map<std::string_view, Statement>& statements() {
    static const std::unordered_map<std::string_view, Statement> table = {
        {"bg", one<convertBg>},
        {"ld", one<convertLd>},
        {"cl", clStatement},
        {"bgm", one<convertBgm>},
        {"bgmstop", plain<talebook::TBStopbgm>},
        {"wave", one<convertWave>},
        {"waveloop", one<convertWave>},
        {"dwave", one<convertDwave>},
        {"dwaveloop", one<convertDwave>},
        {"stop", plain<talebook::TBStopAllse>},
        {"movie", one<convertMovie>},
        {"wait", one<convertWait>},
        {"end", plain<talebook::TBClose>},
        {"mov", oneMutable<convertMov>},
        {"inc", oneMutable<convertIncDec>},
        {"dec", oneMutable<convertIncDec>},
        {"if", oneMutable<convertIf>},
        {"goto", gotoStatement},
        {"tablegoto", tablegotoStatement},
        {"select", oneMutable<convertSelect>},
        {"input", oneMutable<convertInput>},
        {"caption", oneMutable<convertCaption>},
    };
    return table;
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

bool isStatementSeparator(const Token& token) { return token.type == TokenType::operator_ && token.text == ":"; }

// The parameters of a command word that has no handler: parameter tokens,
// with the "," and spaces between them, up to a ":" or the first token that
// is no parameter (text, ruby, a text control, a comment), which the loop
// then handles as ever. Shown as text, they would be story text the script
// never shows.
void skipParameters(TokenStream& stream) {
    const nscr::TokenList& tokens = stream.tokens();
    while (stream.hasNext()) {
        const Token& token = tokens[stream.position()];
        const bool separator = token.type == TokenType::otherChar && token.text == ",";
        if (isStatementSeparator(token) || (!separator && !nscr::isParameterType(token.type))) return;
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

}  // namespace

bool convertStatements(const nscr::TokenList& tokens, ForwardRun& run, CommandList& result) {
    result.clear();
    TokenStream stream(tokens, run.aliases);
    bool leftOut = false;
    while (stream.hasNext()) {
        const Token& token = stream.next();
        if (token.type == TokenType::symbol) {
            const auto& table = statements();
            auto it = table.find(token.text);
            if (it == table.end()) {
                // "notif" runs the rest of its line when its condition fails,
                // which the document cannot say: the rest is left out as after
                // a condition whose command is no jump.
                if (token.text == "notif") {
                    leaveOutRestOfLine(stream, run, result);
                    leftOut = true;
                    continue;
                }
                skipParameters(stream);
                continue;
            }
            it->second(stream, run, result);
            if (token.text == "if") {
                // A condition whose command is no jump gives a tb_nop, and
                // its command word is left out already.
                const talebook::Command& last = *result.back();
                const bool jump = typeid(last) == typeid(talebook::A);
                leftOut = leaveOutRestOfLine(stream, run, result) || !jump;
            }
        } else if (isMessageToken(token.type)) {
            convertMessageToken(token, stream, run, result);
        } else if (token.type == TokenType::textCtrl) {
            if (CommandPtr wait = convertTextWait(token.text)) result.push_back(std::move(wait));
        }
    }
    return leftOut;
}

}  // namespace sceneport
