#include "sceneport/converter.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <typeinfo>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/byte_sink.h"
#include "import/nscr/charset.h"
#include "import/nscr/token.h"
#include "sceneport/choices.h"
#include "sceneport/definition.h"
#include "sceneport/media.h"
#include "sceneport/message_text.h"
#include "sceneport/run.h"
#include "sceneport/token_stream.h"
#include "sceneport/variables.h"
#include "sceneport/warnings.h"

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

// One body line into its commands. Parameters a handler leaves unread go on
// through the loop, so a word after a ":" is the next statement. Returns
// whether commands after a condition were left out.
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

bool isTextOrRuby(const CommandPtr& command) {
    const talebook::Command& held = *command;
    const std::type_info& type = typeid(held);
    return type == typeid(talebook::Text) || type == typeid(talebook::Ruby);
}

// The break that ends a text line (a label's break carries an id).
bool isLineBreak(const CommandPtr& command) {
    const auto* br = dynamic_cast<const talebook::Br*>(command.get());
    return br && br->attributes.empty();
}

// The text of the leading Text and Ruby commands as the line shows them in
// the document: a ruby in its markup. The heading holds it as plain text.
std::string headingTitle(const CommandList& previous) {
    std::string title;
    for (const auto& command : previous) {
        if (const auto* text = dynamic_cast<const talebook::Text*>(command.get())) {
            title += text->text();
        } else if (const auto* ruby = dynamic_cast<const talebook::Ruby*>(command.get())) {
            title += "<ruby><rb>" + ruby->base + "</rb><rp>(</rp><rt>" + ruby->reading + "</rt><rp>)</rp></ruby>";
        } else {
            break;
        }
    }
    return title;
}

// Cuts at CR, LF and CR LF into `lines` (emptied first); a final line end
// gives no extra empty line. Line ends are found with memchr, which looks at
// many bytes at a time.
void splitInto(std::string_view text, std::vector<std::string_view>& lines) {
    lines.clear();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* start = begin;
    // The next LF, searched again only once passed: a text of many CR line
    // ends is not scanned to its far LF once per line.
    const char* lf = nullptr;
    bool lfFound = false;
    while (start != end) {
        if (!lfFound || (lf && lf < start)) {
            lf = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
            lfFound = true;
        }
        const char* lineEnd = lf ? lf : end;
        if (const auto* cr = static_cast<const char*>(std::memchr(start, '\r', static_cast<std::size_t>(lineEnd - start)))) {
            lines.emplace_back(start, static_cast<std::size_t>(cr - start));
            start = cr + ((cr + 1 != end && cr[1] == '\n') ? 2 : 1);
        } else {
            lines.emplace_back(start, static_cast<std::size_t>(lineEnd - start));
            start = lf ? lf + 1 : end;
        }
    }
}

// Where the walker's commands go once no later line can take them back: into
// a document in memory, or straight into the document's text.
class CommandSink {
public:
    virtual ~CommandSink() = default;
    // The document's settings are complete (the definition section is over);
    // called once, before the first command.
    virtual void start(talebook::Talebook settings) = 0;
    virtual void add(CommandPtr command) = 0;
};

// The three sections of a script, walked line by line. The commands of the
// last body line stay with the walker, since a choice block on the next line
// may take that line as its heading and remove them; everything before them
// is final and goes to the sink.
class ScriptWalker {
public:
    ScriptWalker(ForwardRun& run, CommandSink& sink) : run_(run), sink_(sink) {}

    // `lineNumber` counts from 1; warnings name it.
    void handle(const nscr::TokenList& tokens, std::size_t lineNumber) {
        if (tokens.empty()) {
            if (state_ == State::body) {
                // An empty line ends the connection between a text line and a
                // following choice block: the text line's commands are no
                // longer the last ones in the document.
                addPrevious();
                add(std::make_shared<talebook::Blank>());
            }
            return;
        }
        switch (state_) {
        case State::definition: definitionLine(tokens); break;
        case State::waitingForStart: startLine(tokens); break;
        case State::body: bodyLine(tokens, lineNumber); break;
        }
    }

    // Hands over what is left; a script without a body gives only settings.
    void finish() {
        addPrevious();
        startSink();
    }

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

    void bodyLine(const nscr::TokenList& tokens, std::size_t lineNumber) {
        CommandList& commands = currentCommands_;
        if (convertStatements(tokens, run_, commands)) warnConditionalCommandsLeftOut(run_.warnings, lineNumber);
        bool previousRemoved = false;
        if (!commands.empty()) {
            if (commands.front()->elementName() == "nav")
                previousRemoved = giveHeading(static_cast<talebook::Nav&>(*commands.front()));
        }
        if (previousRemoved)
            previousCommands_.clear();
        else
            addPrevious();
        // The two lists take turns, so that their storage serves every line.
        std::swap(previousCommands_, currentCommands_);
    }

    // A choice block takes the text line just before it as its heading (that
    // line is then not written on its own: returns true), or the run's caption.
    bool giveHeading(talebook::Nav& nav) {
        for (std::size_t i = 0; i + 1 < previousCommands_.size(); ++i)
            if (!isTextOrRuby(previousCommands_[i])) return false;
        std::string title = headingTitle(previousCommands_);
        if (title.empty()) {
            nav.heading = talebook::H1::create(talebook::Attributes{}, run_.options.caption);
            return false;
        }
        // The whole line is removed, so it may end only in its line break:
        // a command after the text ("text:wait 500") would be lost with it.
        if (!isTextOrRuby(previousCommands_.back()) && !isLineBreak(previousCommands_.back())) return false;
        nav.heading = talebook::H1::create(talebook::Attributes{}, std::move(title));
        return true;
    }

    void startSink() {
        if (sinkStarted_) return;
        sinkStarted_ = true;
        sink_.start(builder_.build());
    }

    void add(CommandPtr command) {
        startSink();
        sink_.add(std::move(command));
    }

    void addPrevious() {
        for (CommandPtr& command : previousCommands_) add(std::move(command));
        previousCommands_.clear();
    }

    ForwardRun& run_;
    CommandSink& sink_;
    // Receives the definition section's settings.
    talebook::TalebookBuilder builder_;
    bool sinkStarted_ = false;
    State state_ = State::definition;
    CommandList previousCommands_;
    CommandList currentCommands_;
};

// The script's lines, decoded a piece at a time so that the decoded text of a
// large script is never held whole. Pieces end just after a line end (never
// between CR and LF), where no character of the code page can continue, so
// the pieces decode and split exactly as the whole text would.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : rest_(bytes) {}

    bool next(std::string_view& line) {
        while (index_ == lines_.size()) {
            if (rest_.empty()) return false;
            readPiece();
        }
        line = lines_[index_++];
        return true;
    }

private:
    static constexpr std::size_t pieceBytes = std::size_t{1} << 18;

    // Where the piece that starts at the front of rest_ ends: just past the
    // first line end from pieceBytes on.
    std::size_t pieceEnd() const {
        std::size_t i = pieceBytes;
        while (i < rest_.size() && rest_[i] != '\r' && rest_[i] != '\n') ++i;
        if (i >= rest_.size()) return rest_.size();
        const bool crLf = rest_[i] == '\r' && i + 1 < rest_.size() && rest_[i + 1] == '\n';
        return i + (crLf ? 2 : 1);
    }

    // The script ends at its first NUL byte. Each piece is searched for it
    // just before it is decoded, while its bytes are at hand anyway.
    void readPiece() {
        std::string_view piece = rest_.substr(0, pieceEnd());
        rest_.remove_prefix(piece.size());
        if (const void* nul = std::memchr(piece.data(), '\0', piece.size())) {
            piece = piece.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data()));
            rest_ = {};
        }
        text_.clear();
        decoder_.append(text_, piece);
        splitInto(text_, lines_);
        index_ = 0;
    }

    std::string_view rest_;
    nscr::CharsetConverter decoder_{nscr::CharsetConverter::Direction::fromShiftJis};
    std::string text_;
    std::vector<std::string_view> lines_;
    std::size_t index_ = 0;
};

// The failing line as the outcome reports it. Made at once: the line's
// tokens view text that the reading of later lines replaces.
ForwardOutcome lineNotConverted(std::size_t number, const std::exception& error, const nscr::TokenList& tokens) {
    ForwardOutcome outcome;
    outcome.status = ForwardOutcome::Status::lineNotConverted;
    outcome.lineNumber = number;
    outcome.message = error.what();
    outcome.tokens.reserve(tokens.size());
    for (const auto& token : tokens) outcome.tokens.emplace_back(token.text);
    if (const auto* conversion = dynamic_cast<const ConversionError*>(&error)) outcome.rejected = conversion->rejected();
    return outcome;
}

// The tokens of the line numbered from 1; false, with the tokenizer's outcome,
// for a malformed line.
bool tokenizeNumbered(std::string_view line, std::size_t number, nscr::TokenList& tokens, ForwardOutcome& outcome) {
    try {
        nscr::tokenizeLine(line, tokens);
        return true;
    } catch (const nscr::TokenizeError& error) {
        outcome = ForwardOutcome{};
        outcome.status = ForwardOutcome::Status::lineNotTokenized;
        outcome.lineNumber = number;
        outcome.message = error.what();
        return false;
    }
}

// Walks every line of the script into the sink. Every line is tokenized
// before a refused line is reported, so a malformed line anywhere stops the
// run with its tokenizer outcome instead.
ForwardOutcome walkScript(const Options& options, std::string_view bytes, std::ostream* warnings,
                          CommandSink& sink) {
    ForwardRun run(options);
    run.warnings = warnings;
    ScriptWalker walker(run, sink);
    LineReader reader(bytes);
    std::string_view line;
    nscr::TokenList tokens;
    ForwardOutcome outcome;
    for (std::size_t number = 1; reader.next(line); ++number) {
        if (!tokenizeNumbered(line, number, tokens, outcome)) return outcome;
        try {
            walker.handle(tokens, number);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            outcome = lineNotConverted(number, error, tokens);
            nscr::TokenList later;
            for (std::size_t n = number + 1; reader.next(line); ++n)
                if (!tokenizeNumbered(line, n, later, outcome)) return outcome;
            return outcome;
        }
    }
    walker.finish();
    return outcome;
}

// Collects the document in memory.
class DocumentSink final : public CommandSink {
public:
    void start(talebook::Talebook settings) override { document = std::move(settings); }
    void add(CommandPtr command) override { document.commands.push_back(std::move(command)); }

    talebook::Talebook document;
};

// Writes the document's text as the commands come, handing it to the sink
// in large pieces.
class TextSink final : public CommandSink {
public:
    explicit TextSink(common::ByteSink& bytes) : bytes_(bytes) {}

    void start(talebook::Talebook settings) override { writer_.writeStart(settings); }

    void add(CommandPtr command) override {
        writer_.write(*command);
        if (text_.size() >= flushBytes) flush();
    }

    // The rest of the text, with the end of the page.
    void finish() {
        writer_.writeEnd();
        flush();
    }

private:
    static constexpr std::size_t flushBytes = std::size_t{1} << 18;

    void flush() {
        bytes_.write(text_);
        text_.clear();
    }

    common::ByteSink& bytes_;
    std::string text_;
    talebook::DocumentWriter writer_{text_};
};

}  // namespace

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    splitInto(text, lines);
    return lines;
}

ForwardResult convertScriptToDocument(const Options& options, std::string_view bytes, std::ostream* warnings) {
    DocumentSink sink;
    ForwardOutcome outcome = walkScript(options, bytes, warnings, sink);
    if (!outcome.converted()) return ForwardResult{std::move(outcome), {}};
    return ForwardResult{std::move(outcome), std::move(sink.document)};
}

ForwardOutcome convertScript(const Options& options, std::string_view bytes, common::ByteSink& document,
                             std::ostream* warnings) {
    TextSink sink(document);
    ForwardOutcome outcome = walkScript(options, bytes, warnings, sink);
    if (outcome.converted()) sink.finish();
    return outcome;
}

}  // namespace sceneport
