#include "sceneport/script_walker.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "sceneport/definition.h"
#include "sceneport/dropped_tally.h"
#include "sceneport/statements.h"
#include "sceneport/token_stream.h"
#include "sceneport/warnings.h"
#include "talebook/commands.h"

namespace sceneport {
namespace {

using talebook::CommandList;
using talebook::CommandPtr;

bool isTextOrRuby(const CommandPtr& command) {
    const talebook::CommandKind kind = command->kind();
    return kind == talebook::CommandKind::text || kind == talebook::CommandKind::ruby;
}

bool isNav(const CommandPtr& command) { return command->kind() == talebook::CommandKind::nav; }

// The break that ends a text line (a label's break carries an id).
bool isLineBreak(const CommandPtr& command) {
    const auto* br = talebook::commandAs<talebook::Br>(*command);
    return br && br->attributes.empty();
}

// The heading a line of texts and rubies gives: its commands as the document
// shows them, a ruby in its markup, as plain text; handed over in pieces.
class LineHeading final : public HeadingText {
public:
    LineHeading(const CompactTextCommands& compact, const CommandList& commands)
        : compact_(compact), commands_(commands) {}

    void forEachPiece(const std::function<void(std::string_view)>& take) const override { forEach(take); }

    // The same for the walker's own use, `take` called directly rather than
    // through a function object.
    template <class Take>
    void forEach(Take&& take) const {
        compact_.forEachTitlePiece(take);
        for (const auto& command : commands_) {
            if (const auto* text = talebook::commandAs<talebook::Text>(*command)) {
                take(text->text());
            } else if (const auto* ruby = talebook::commandAs<talebook::Ruby>(*command)) {
                take(CompactTextCommands::rubyTitleStart);
                take(ruby->base);
                take(CompactTextCommands::rubyTitleMiddle);
                take(ruby->reading);
                take(CompactTextCommands::rubyTitleEnd);
            } else {
                break;
            }
        }
    }

private:
    const CompactTextCommands& compact_;
    const CommandList& commands_;
};

// Takes the commands of a line whose conversion is only tried: each is thrown
// away once a later one follows it, as the walker would have handed it over.
class DiscardedCommands final : public CompleteCommands {
public:
    DiscardedCommands() : CompleteCommands(2) {}
    void offer(CommandList& commands) override {
        if (commands.empty()) return;
        if (commands.size() > 1) {
            commands.front() = std::move(commands.back());
            commands.resize(1);
        }
        if (isNav(commands.front())) static_cast<talebook::Nav&>(*commands.front()).links.clear();
    }
};

// Thrown through the line's conversion when its commands would go to the
// sink before the line is known to convert. No std::exception, so that only
// the walker takes it.
struct UntriedLine {};

// A heading longer than this is written from the line it comes from, never
// held as one string.
constexpr std::size_t longHeadingBytes = std::size_t{1} << 16;

}  // namespace

void ScriptWalker::handleOther(const nscr::LineTokens& tokens, std::size_t lineNumber) {
    if (tokens.empty()) {
        if (state_ == State::body) {
            // An empty line ends the connection between a text line and a
            // following choice block: the text line's commands are no
            // longer the last ones in the document. Its blank goes to the
            // sink with them.
            previous_->commands.push_back(run_.commands.make<talebook::Blank>());
            addPrevious();
        }
        return;
    }
    if (state_ == State::definition) definitionLine(tokens, lineNumber);
    else startLine(tokens, lineNumber);
}

void ScriptWalker::keep(std::string_view text) {
    if (bodyLineOpen_) run_.options.caption = captionBeforeLine_;
    bodyLineOpen_ = false;
    lineDrops_.clear();
    // Not from the pool: a line kept is rare, and may be long.
    CommandPtr kept;
    if (!run_.options.nonop) kept = std::make_shared<talebook::TBNop>(std::string(text));
    if (state_ != State::body) {
        // Before the body the document's settings are not complete: the
        // kept line waits for the first command.
        if (kept) keptBeforeBody_.push_back(std::move(kept));
        return;
    }
    // Like a comment line: the line before is final, and a choice block
    // after it takes no heading from it.
    addPrevious();
    current_->clear();
    // The commands the line made are let go: they may hold as much as it.
    if (text.size() > CommandPool::longLineBytes) run_.commands.clear();
    if (kept) current_->commands.push_back(std::move(kept));
    std::swap(previous_, current_);
}

void ScriptWalker::finish() {
    addPrevious();
    startSink();
}

void ScriptWalker::definitionLine(const nscr::LineTokens& tokens, std::size_t lineNumber) {
    TokenStream stream(tokens, run_.aliases);
    if (handleDefinitionLine(stream, run_, builder_)) {
        state_ = State::waitingForStart;
        dropped_.gameAt(lineNumber);
        return;
    }
    // Lines that no definition command takes: a word without a document
    // element, or story text that only a body would convert.
    TokenStream look(tokens, run_.aliases);
    if (!look.hasMore()) return;
    const Token& first = look.next();
    if (first.type == TokenType::symbol) {
        if (!isDefinitionWord(first.text)) {
            lineDrops_.words.emplace_back(first.text);
            dropped_.take(lineDrops_, lineNumber);
            dropped_.lineAwaitingBody();
        }
    } else if (first.type == TokenType::reservedLabel) {
        if (first.text == "*start") dropped_.startBeforeGameAt(lineNumber);
    } else if (first.type != TokenType::label) {
        dropped_.lineAwaitingBody();
    }
}

void ScriptWalker::startLine(const nscr::LineTokens& tokens, std::size_t) {
    TokenStream stream(tokens, run_.aliases);
    if (!stream.hasMore()) return;
    const Token& first = stream.next();
    if (first.type != TokenType::reservedLabel || first.text != "*start") {
        dropped_.lineAwaitingBody();
        return;
    }
    fillPositionTable(run_);
    state_ = State::body;
    dropped_.bodyStarted();
}

void ScriptWalker::bodyLine(const nscr::LineTokens& tokens, std::size_t lineNumber) {
    CommandList& commands = current_->commands;
    // Few lines change the caption: it is copied only after one did.
    if (captionsSeen_ != run_.captionsSet) {
        captionBeforeLine_ = run_.options.caption;
        captionsSeen_ = run_.captionsSet;
    }
    bodyLineOpen_ = true;
    // The current line is empty already: every line ends with the line
    // before cleared (as the lines' commands go to the sink, as a heading is
    // taken, or as a line is kept) and then made the current one. So are the
    // line's drops: each line's are taken at its end, or cleared as it is
    // kept.
    // A refused line that is kept undoes its commands: none may leave early
    // unless the line is known to convert. Keeping going, a line long enough
    // to hand commands over is converted once for nothing to learn that, and
    // then again, its commands let go to the sink as they come.
    bool conditionalLeftOut = false;
    try {
        setOfferFrom(handOverBatch);
        conditionalLeftOut = convertStatements(tokens, run_, commands, lineDrops_, textStatements_, *this);
    } catch (const UntriedLine&) {
        run_.options.caption = captionBeforeLine_;
        current_->clear();
        lineDrops_.clear();
        tryConverting(tokens);
        // The line converts, as the conversion for nothing found: this one
        // returns, and the next line's commands wait again.
        lineMayLeave_ = true;
        setOfferFrom(handOverBatch);
        conditionalLeftOut = convertStatements(tokens, run_, commands, lineDrops_, textStatements_, *this);
        lineMayLeave_ = false;
    }
    if (tokens.line().size() > CommandPool::longLineBytes) current_->longLine = true;
    if (current_->openChoices) closeChoices(commands);
    bodyLineOpen_ = false;
    if (conditionalLeftOut) warnConditionalCommandsLeftOut(run_.warnings, run_.options, lineNumber);
    dropped_.take(lineDrops_, lineNumber);
    // Few lines start with a choice block: that is asked first.
    if (!commands.empty() && isNav(commands.front()) && !current_->handedOver && current_->compact.empty()) {
        if (settleHeading(static_cast<talebook::Nav&>(*commands.front()))) closeChoices(commands);
    } else {
        addPrevious();
    }
    std::swap(previous_, current_);
}

void ScriptWalker::tryConverting(const nscr::LineTokens& tokens) {
    DiscardedCommands discarded;
    convertStatements(tokens, run_, current_->commands, lineDrops_, textStatements_, discarded);
    // The conversion again starts where this one did.
    run_.options.caption = captionBeforeLine_;
    current_->commands.clear();
    lineDrops_.clear();
}

void ScriptWalker::beforeHandingOver() const {
    if (!lineMayLeave_) throw UntriedLine{};
}

void ScriptWalker::offer(CommandList& commands) {
    // Offered after every link of a choice block, and after the statements of
    // long lines: nothing to hand over yet, told apart without the call,
    // unless the line holds a batch of commands, or a lone block a batch of
    // links, or the block goes to the sink as it is read.
    if (!current_->openChoices && commands.size() < handOverBatch &&
        (commands.size() != 1 || !isNav(commands.front()) ||
         static_cast<const talebook::Nav&>(*commands.front()).links.size() < handOverBatch))
        return;
    handOverComplete(commands);
}

void ScriptWalker::handOverComplete(CommandList& commands) {
    if (current_->openChoices) {
        if (commands.size() == 1) {
            if (current_->openChoices->links.size() >= handOverBatch) handOverChoices();
            return;
        }
        closeChoices(commands);  // a command after the block: it is complete
    } else if (!current_->handedOver && current_->compact.empty() && commands.size() == 1 &&
               isNav(commands.front())) {
        auto& nav = static_cast<talebook::Nav&>(*commands.front());
        if (nav.links.size() < handOverBatch) return;
        // A long choice block that starts the line settles its heading now,
        // and its links go to the sink as they are read.
        beforeHandingOver();
        if (!settleHeading(nav)) {
            startSink();
            sink_.startChoices(nav.heading);
            openChoices(nav);
        }
        return;
    }
    if (commands.size() < handOverBatch) return;
    if (!current_->handedOver && current_->compact.empty() && isNav(commands.front())) {
        // A choice block that starts a long line settles its heading now
        // (from the line before and the caption before the line, as at the
        // line's end): the line is no heading, and its commands go on.
        beforeHandingOver();
        if (settleHeading(static_cast<talebook::Nav&>(*commands.front()))) closeChoices(commands);
        current_->handedOver = true;
    }
    if (!current_->handedOver) {
        std::size_t& lookedAt = current_->lookedAt;
        while (lookedAt + 1 < commands.size() && isTextOrRuby(commands[lookedAt])) ++lookedAt;
        if (lookedAt + 1 >= commands.size()) {
            compactTexts(commands);
            return;
        }
        // The line before is final: this line starts with no choice block.
        beforeHandingOver();
        current_->handedOver = true;
        addPrevious();
        addCompact(*current_);
    }
    addAll(std::span(commands).first(commands.size() - 1));
    commands.front() = std::move(commands.back());
    commands.resize(1);
}

void ScriptWalker::openChoices(talebook::Nav& nav) {
    current_->handedOver = true;
    current_->choicesHandedOver = true;
    current_->openChoices = &nav;
    // Any command after the block completes it.
    setOfferFrom(2);
    handOverChoices();
}

void ScriptWalker::handOverChoices() {
    for (auto& link : current_->openChoices->links) sink_.addChoice(std::move(link));
    current_->openChoices->links.clear();
}

void ScriptWalker::closeChoices(CommandList& commands) {
    handOverChoices();
    sink_.endChoices();
    current_->openChoices = nullptr;
    setOfferFrom(handOverBatch);
    commands.erase(commands.begin());
}

void ScriptWalker::compactTexts(CommandList& commands) {
    // Text only so far: the line may still be a heading, and its commands
    // wait. All but the last, which may yet be followed by a choice block,
    // wait in compact form.
    std::size_t compacted = 0;
    while (compacted + 1 < commands.size() && current_->compact.add(*commands[compacted])) ++compacted;
    commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(compacted));
    current_->lookedAt -= compacted;
}

bool ScriptWalker::settleHeading(talebook::Nav& nav) {
    if (!lineBeforeHeads(nav)) {
        addPrevious();
        return false;
    }
    // The line before goes with this one, as its heading.
    current_->longLine = current_->longLine || previous_->longLine;
    const LineHeading heading(previous_->compact, previous_->commands);
    // Joined as long as it is short, in one pass over the line.
    std::string& title = headingTitle_;
    title.clear();
    bool isLong = false;
    heading.forEach([&title, &isLong](std::string_view piece) {
        if (isLong || piece.size() > longHeadingBytes - title.size()) isLong = true;
        else title += piece;
    });
    if (!isLong) {
        nav.heading = makeHeading(title);
        previous_->clear();
        return false;
    }
    title = std::string();  // the part joined goes: the heading is written in pieces
    startSink();
    sink_.startChoices(heading);
    previous_->clear();
    openChoices(nav);
    return true;
}

// The caption that heads the block is the one set before it: a block that
// starts its line follows no caption statement on it, and one after it on the
// line heads only later blocks.
bool ScriptWalker::lineBeforeHeads(talebook::Nav& nav) {
    const WalkedLine& line = *previous_;
    if (line.handedOver) {
        // A line that began with a choice block handed over as it was read
        // holds that block and its commands still here: a block alone
        // leaves the heading to the caption, as a line of no text does.
        if (line.choicesHandedOver && line.empty())
            nav.heading = makeHeading(captionBeforeLine_);
        return false;
    }
    for (std::size_t i = 0; i + 1 < line.commands.size(); ++i)
        if (!isTextOrRuby(line.commands[i])) return false;
    bool text = false;
    LineHeading(line.compact, line.commands).forEach([&text](std::string_view piece) {
        if (!piece.empty()) text = true;
    });
    if (!text) {
        nav.heading = makeHeading(captionBeforeLine_);
        return false;
    }
    // The whole line is removed, so it may end only in its line break:
    // a command after the text ("text:wait 500") would be lost with it.
    return isTextOrRuby(line.commands.back()) || isLineBreak(line.commands.back());
}

std::shared_ptr<talebook::H1> ScriptWalker::makeHeading(std::string_view text) {
    auto heading = run_.commands.make<talebook::H1>();
    heading->setText(text);
    return heading;
}

void ScriptWalker::startSinkNow() {
    sinkStarted_ = true;
    sink_.start(builder_.build());
    for (CommandPtr& command : keptBeforeBody_) sink_.add(std::move(command));
    keptBeforeBody_.clear();
}

void ScriptWalker::add(CommandPtr command) {
    startSink();
    sink_.add(std::move(command));
}

void ScriptWalker::addAll(std::span<CommandPtr> commands) {
    if (commands.empty()) return;
    startSink();
    sink_.addAll(commands);
}

void ScriptWalker::addCompact(WalkedLine& line) {
    line.compact.forEach(run_.commands, [this](CommandPtr command) { add(std::move(command)); });
    line.compact.clear();
}

// Inline: every body line hands over the line before it, and the call cost
// about as much as the hand-over of a line of one command.
inline void ScriptWalker::addPrevious() {
    if (!previous_->compact.empty()) addCompact(*previous_);
    addAll(previous_->commands);
    const bool longLine = previous_->longLine;
    previous_->clear();
    // Its commands may hold as much as the line: none is kept.
    if (longLine) run_.commands.clear();
}

void ScriptWalker::WalkedLine::clear() {
    compact.clear();
    commands.clear();
    handedOver = false;
    longLine = false;
    choicesHandedOver = false;
    openChoices = nullptr;
    lookedAt = 0;
}

}  // namespace sceneport
