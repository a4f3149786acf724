#include "sceneport/script_walker.h"

#include <cstddef>
#include <string>
#include <typeinfo>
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

}  // namespace

void ScriptWalker::handle(const nscr::LineTokens& tokens, std::size_t lineNumber) {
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
    case State::definition: definitionLine(tokens, lineNumber); break;
    case State::waitingForStart: startLine(tokens, lineNumber); break;
    case State::body: bodyLine(tokens, lineNumber); break;
    }
}

void ScriptWalker::keep(std::string_view text) {
    if (bodyLineOpen_) run_.options.caption = captionBeforeLine_;
    bodyLineOpen_ = false;
    lineDrops_.clear();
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
    currentCommands_.clear();
    currentCompact_.clear();
    openChoices_ = nullptr;
    if (kept) currentCommands_.push_back(std::move(kept));
    std::swap(previousCommands_, currentCommands_);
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
    CommandList& commands = currentCommands_;
    captionBeforeLine_ = run_.options.caption;
    bodyLineOpen_ = true;
    currentHandedOver_ = false;
    currentChoicesHandedOver_ = false;
    currentLookedAt_ = 0;
    // A refused line that is kept undoes its commands: none may leave early.
    CompleteCommands* complete = run_.options.keepGoing ? nullptr : this;
    const bool conditionalLeftOut =
        convertStatements(tokens, run_, commands, lineDrops_, textStatements_, complete);
    if (openChoices_) closeChoices(commands);
    bodyLineOpen_ = false;
    if (conditionalLeftOut) warnConditionalCommandsLeftOut(run_.warnings, run_.options, lineNumber);
    dropped_.take(lineDrops_, lineNumber);
    bool previousRemoved = false;
    if (!currentHandedOver_ && currentCompact_.empty() && !commands.empty()) {
        if (commands.front()->elementName() == "nav")
            previousRemoved = giveHeading(static_cast<talebook::Nav&>(*commands.front()));
    }
    if (previousRemoved) {
        previousCompact_.clear();
        previousCommands_.clear();
    } else {
        addPrevious();
    }
    // The two lists take turns, so that their storage serves every line.
    std::swap(previousCommands_, currentCommands_);
    std::swap(previousCompact_, currentCompact_);
    previousHandedOver_ = currentHandedOver_;
    previousChoicesHandedOver_ = currentChoicesHandedOver_;
}

void ScriptWalker::offer(CommandList& commands) {
    // Handing over costs a move of the last command to the front: done in
    // batches.
    constexpr std::size_t batch = 64;
    if (openChoices_) {
        if (commands.size() == 1) {
            if (openChoices_->links.size() >= batch) handOverChoices();
            return;
        }
        closeChoices(commands);  // a command after the block: it is complete
    } else if (!currentHandedOver_ && currentCompact_.empty() && commands.size() == 1 &&
               commands.front()->elementName() == "nav") {
        auto& nav = static_cast<talebook::Nav&>(*commands.front());
        if (nav.links.size() < batch) return;
        // A long choice block that starts the line settles its heading now,
        // and its links go to the sink as they are read.
        if (giveHeading(nav)) {
            previousCompact_.clear();
            previousCommands_.clear();
        } else {
            addPrevious();
        }
        currentHandedOver_ = true;
        currentChoicesHandedOver_ = true;
        startSink();
        sink_.startChoices(nav.heading);
        openChoices_ = &nav;
        handOverChoices();
        return;
    }
    if (commands.size() < batch) return;
    if (!currentHandedOver_ && currentCompact_.empty() && commands.front()->elementName() == "nav") {
        // A choice block that starts a long line settles its heading now
        // (from the line before and the caption before the line, as at the
        // line's end): the line is no heading, and its commands go on.
        if (giveHeading(static_cast<talebook::Nav&>(*commands.front()))) {
            previousCompact_.clear();
            previousCommands_.clear();
        } else {
            addPrevious();
        }
        currentHandedOver_ = true;
    }
    if (!currentHandedOver_) {
        while (currentLookedAt_ + 1 < commands.size() && isTextOrRuby(commands[currentLookedAt_])) ++currentLookedAt_;
        if (currentLookedAt_ + 1 >= commands.size()) {
            compactTexts(commands);
            return;
        }
        // The line before is final: this line starts with no choice block.
        currentHandedOver_ = true;
        addPrevious();
        currentCompact_.forEach([this](CommandPtr command) { add(std::move(command)); });
        currentCompact_.clear();
    }
    for (std::size_t i = 0; i + 1 < commands.size(); ++i) add(std::move(commands[i]));
    commands.front() = std::move(commands.back());
    commands.resize(1);
}

void ScriptWalker::handOverChoices() {
    for (auto& link : openChoices_->links) sink_.addChoice(std::move(link));
    openChoices_->links.clear();
}

void ScriptWalker::closeChoices(CommandList& commands) {
    handOverChoices();
    sink_.endChoices();
    openChoices_ = nullptr;
    commands.erase(commands.begin());
}

void ScriptWalker::compactTexts(CommandList& commands) {
    // Text only so far: the line may still be a heading, and its commands
    // wait. All but the last, which may yet be followed by a choice block,
    // wait in compact form.
    std::size_t compacted = 0;
    while (compacted + 1 < commands.size() && currentCompact_.add(*commands[compacted])) ++compacted;
    commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(compacted));
    currentLookedAt_ -= compacted;
}

// The caption that heads the block is the one set before it: a block that
// starts its line follows no caption statement on it, and one after it on the
// line heads only later blocks.
bool ScriptWalker::giveHeading(talebook::Nav& nav) {
    if (previousHandedOver_) {
        // A line that began with a choice block handed over as it was read
        // holds that block and its commands still here: a block alone
        // leaves the heading to the caption, as a line of no text does.
        if (previousChoicesHandedOver_ && previousCommands_.empty() && previousCompact_.empty())
            nav.heading = talebook::H1::create(talebook::Attributes{}, captionBeforeLine_);
        return false;
    }
    for (std::size_t i = 0; i + 1 < previousCommands_.size(); ++i)
        if (!isTextOrRuby(previousCommands_[i])) return false;
    std::string title;
    previousCompact_.appendTitle(title);
    title += headingTitle(previousCommands_);
    if (title.empty()) {
        nav.heading = talebook::H1::create(talebook::Attributes{}, captionBeforeLine_);
        return false;
    }
    // The whole line is removed, so it may end only in its line break:
    // a command after the text ("text:wait 500") would be lost with it.
    if (!isTextOrRuby(previousCommands_.back()) && !isLineBreak(previousCommands_.back())) return false;
    nav.heading = talebook::H1::create(talebook::Attributes{}, std::move(title));
    return true;
}

void ScriptWalker::startSink() {
    if (sinkStarted_) return;
    sinkStarted_ = true;
    sink_.start(builder_.build());
    for (CommandPtr& command : keptBeforeBody_) sink_.add(std::move(command));
    keptBeforeBody_.clear();
}

void ScriptWalker::add(CommandPtr command) {
    startSink();
    sink_.add(std::move(command));
}

void ScriptWalker::addPrevious() {
    previousCompact_.forEach([this](CommandPtr command) { add(std::move(command)); });
    previousCompact_.clear();
    for (CommandPtr& command : previousCommands_) add(std::move(command));
    previousCommands_.clear();
    previousHandedOver_ = false;
    previousChoicesHandedOver_ = false;
}

}  // namespace sceneport
