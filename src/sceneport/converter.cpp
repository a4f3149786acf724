#include "sceneport/converter.h"

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/file_io.h"
#include "import/nscr/charset.h"
#include "import/nscr/token.h"
#include "sceneport/choices.h"
#include "sceneport/definition.h"
#include "sceneport/media.h"
#include "sceneport/message_text.h"
#include "sceneport/run.h"
#include "sceneport/token_stream.h"
#include "sceneport/variables.h"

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

// One body line into its commands. Parameters a handler leaves unread go on
// through the loop, so a word after a ":" is the next statement.
CommandList convertStatements(const nscr::TokenList& tokens, ForwardRun& run) {
    CommandList result;
    TokenStream stream(tokens, run.aliases);
    while (stream.hasNext()) {
        const Token& token = stream.next();
        if (token.type == TokenType::symbol) {
            const auto& table = statements();
            if (auto it = table.find(token.text); it != table.end()) it->second(stream, run, result);
        } else if (isMessageToken(token.type)) {
            convertMessageToken(token, stream, run, result);
        }
    }
    return result;
}

bool isTextOrRuby(const CommandPtr& command) {
    return dynamic_cast<const talebook::Text*>(command.get()) ||
           dynamic_cast<const talebook::Ruby*>(command.get());
}

// The break that ends a text line (a label's break carries an id).
bool isLineBreak(const CommandPtr& command) {
    const auto* br = dynamic_cast<const talebook::Br*>(command.get());
    return br && br->attributes.empty();
}

// The text of the leading Text and Ruby commands, as they would be written.
std::string headingTitle(const CommandList& previous) {
    std::string title;
    for (const auto& command : previous) {
        if (!isTextOrRuby(command)) break;
        for (const auto& line : command->toLines(0)) title += line;
    }
    return title;
}

// The three sections of a script, walked line by line.
class ScriptWalker {
public:
    explicit ScriptWalker(ForwardRun& run) : run_(run) {}

    void handle(const nscr::TokenList& tokens) {
        if (tokens.empty()) {
            if (state_ == State::body) {
                builder_.add(std::make_shared<talebook::Blank>());
                // An empty line ends the connection between a text line and a
                // following choice block: the text line's commands are no
                // longer the last ones in the builder.
                previousCommands_.clear();
            }
            return;
        }
        switch (state_) {
        case State::definition: definitionLine(tokens); break;
        case State::waitingForStart: startLine(tokens); break;
        case State::body: bodyLine(tokens); break;
        }
    }

    talebook::Talebook finish() { return builder_.build(); }

private:
    enum class State { definition, waitingForStart, body };

    void definitionLine(const nscr::TokenList& tokens) {
        TokenStream stream(tokens, run_.aliases);
        if (handleDefinitionLine(stream, run_, builder_)) state_ = State::waitingForStart;
    }

    void startLine(const nscr::TokenList& tokens) {
        TokenStream stream(tokens, run_.aliases);
        if (!stream.hasMore()) return;
        const Token& first = stream.next();
        if (first.type != TokenType::reservedLabel || first.text != "*start") return;
        fillPositionTable(run_);
        state_ = State::body;
    }

    void bodyLine(const nscr::TokenList& tokens) {
        CommandList commands = convertStatements(tokens, run_);
        if (!commands.empty()) {
            if (auto* nav = dynamic_cast<talebook::Nav*>(commands.front().get())) giveHeading(*nav);
            builder_.addAll(commands);
        }
        previousCommands_ = std::move(commands);
    }

    // A choice block takes the text line just before it as its heading (that
    // line is then not written on its own), or the run's caption.
    void giveHeading(talebook::Nav& nav) {
        for (std::size_t i = 0; i + 1 < previousCommands_.size(); ++i)
            if (!isTextOrRuby(previousCommands_[i])) return;
        std::string title = headingTitle(previousCommands_);
        if (title.empty()) {
            nav.heading = talebook::H1::create(talebook::Attributes{}, run_.options.caption);
            return;
        }
        // The whole line is removed, so it may end only in its line break:
        // a command after the text ("text:wait 500") would be lost with it.
        if (!isTextOrRuby(previousCommands_.back()) && !isLineBreak(previousCommands_.back())) return;
        nav.heading = talebook::H1::create(talebook::Attributes{}, std::move(title));
        builder_.removeLast(previousCommands_.size());
    }

    ForwardRun& run_;
    talebook::TalebookBuilder builder_;
    State state_ = State::definition;
    CommandList previousCommands_;
};

// Every line is tokenized before any is converted, so a malformed line stops
// the run before anything is built. Only the first failure matters, and the
// tokens are not kept: the conversion tokenizes each line again, which keeps
// the memory of a large script to one line's tokens.
void checkTokenizable(const std::vector<std::string_view>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        try {
            nscr::tokenizeLine(lines[i]);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // Let the tokenizer wrap the error with the line's index, over a
            // list whose earlier lines are empty and so cost nothing.
            std::vector<std::string_view> upToFailing(i + 1);
            upToFailing[i] = lines[i];
            nscr::tokenize(upToFailing);
            throw;
        }
    }
}

void reportFailedLine(std::ostream& out, std::size_t number, const std::exception& error,
                      const nscr::TokenList& tokens) {
    out << "line " << number << ": " << nscr::toShiftJis(error.what()) << "\n";
    for (const auto& token : tokens) out << nscr::toShiftJis(token.text) << "\n";
}

}  // namespace

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

ForwardResult convertScriptToDocument(const Options& options, std::string_view bytes, std::ostream& out) {
    ForwardRun run(options, out);
    const std::string text = nscr::fromShiftJis(bytes);
    const std::vector<std::string_view> lines = splitLines(text);
    checkTokenizable(lines);

    ScriptWalker walker(run);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const nscr::TokenList tokens = nscr::tokenizeLine(lines[i]);
        try {
            walker.handle(tokens);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            reportFailedLine(out, i + 1, error, tokens);
            return ForwardResult{10, {}};
        }
    }
    return ForwardResult{0, walker.finish()};
}

int convertScript(const Options& options, std::string_view bytes, std::ostream& out) {
    ForwardResult result = convertScriptToDocument(options, bytes, out);
    if (result.exitCode != 0) return result.exitCode;
    const std::string text = result.document.toText();
    if (options.print) {
        out << nscr::toShiftJis(text) << "\n";
    } else {
        common::writeFileAtomically(options.output, text);
    }
    return 0;
}

}  // namespace sceneport
