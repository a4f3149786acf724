#pragma once
// The three sections of a script (definition, waiting for "*start", body),
// walked line by line into a command sink.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import/nscr/token.h"
#include "sceneport/command_sinks.h"
#include "sceneport/compact_text.h"
#include "sceneport/dropped_tally.h"
#include "sceneport/outcome.h"
#include "sceneport/run.h"
#include "sceneport/statements.h"
#include "talebook/command.h"
#include "talebook/document.h"
#include "talebook/nav.h"

namespace sceneport {

// The three sections of a script, walked line by line. The commands of the
// last body line stay with the walker, since a choice block on the next line
// may take that line as its heading and remove them; everything before them
// is final and goes to the sink. A line that can no longer be a heading
// (a command that is no text stands before its last one) hands its commands
// to the sink while it is converted, unless a refused line is to be kept
// (its commands are then undone; a line that would hand some over is then
// converted once for nothing first, to learn that it converts) or the line
// starts with a choice block (whose heading is settled when the line is over,
// unless the block is long: its heading is then settled when it has many
// links, and its links go to the sink as they are read). A long line of text only waits with most of
// its commands in compact form, and a heading as long as a line is written
// from that form.
class ScriptWalker final : private CompleteCommands {
public:
    ScriptWalker(ForwardRun& run, CommandSink& sink)
        : CompleteCommands(handOverBatch),
          run_(run),
          sink_(sink),
          captionBeforeLine_(run.options.caption),
          captionsSeen_(run.captionsSet) {}
    // It points into itself.
    ScriptWalker(const ScriptWalker&) = delete;
    ScriptWalker& operator=(const ScriptWalker&) = delete;

    // `lineNumber` counts from 1; warnings name it. A line that cannot be
    // converted throws; the walker may then be told to keep it (keep).
    // Inline: most lines are body lines that hold something, told apart here
    // without a call.
    void handle(const nscr::LineTokens& tokens, std::size_t lineNumber) {
        if (state_ == State::body && !tokens.empty()) bodyLine(tokens, lineNumber);
        else handleOther(tokens, lineNumber);
    }

    // A line that could not be converted (`handle` threw, or the line was
    // never tokenized) is kept in the document as a tb_nop holding its text,
    // unless tb_nop is not wanted. What the line had done is undone: its
    // commands are not written, and its caption does not last.
    void keep(std::string_view text);

    // Hands over what is left; a script without a body gives only settings
    // (and the lines kept before it).
    void finish();

    // What the document left out without an error; the walker is spent.
    DroppedContent dropped() { return dropped_.result(); }

private:
    enum class State { definition, waitingForStart, body };

    // Handing over costs a move of the last command to the front: done in
    // batches of this many commands (or links of a choice block). A line is
    // offered its commands once it holds that many, or, while a choice block
    // that starts it goes to the sink as it is read, once a command follows
    // the block.
    static constexpr std::size_t handOverBatch = 64;

    // One body line as the walker holds it: its commands are those in compact
    // form, then those of the list.
    struct WalkedLine {
        CompactTextCommands compact;
        talebook::CommandList commands;
        // The line went to the sink while it was converted: it is no heading,
        // and a choice block after it takes none.
        bool handedOver = false;
        // Its commands may hold as much as a long line (CommandPool).
        bool longLine = false;
        // It started with a choice block that went to the sink as its links
        // were read.
        bool choicesHandedOver = false;
        // That block while it is read; null otherwise.
        talebook::Nav* openChoices = nullptr;
        // How many of its commands were looked at for one that is no text.
        std::size_t lookedAt = 0;

        bool empty() const { return compact.empty() && commands.empty(); }
        // Holds nothing and is marked as new; the storage stays.
        void clear();
    };

    // handle() for a line before the body, or an empty one.
    void handleOther(const nscr::LineTokens& tokens, std::size_t lineNumber);
    void definitionLine(const nscr::LineTokens& tokens, std::size_t lineNumber);
    void startLine(const nscr::LineTokens& tokens, std::size_t lineNumber);
    void bodyLine(const nscr::LineTokens& tokens, std::size_t lineNumber);
    // Converts the body line and throws its commands away: throws where the
    // line cannot be converted, and leaves the run as it found it otherwise.
    void tryConverting(const nscr::LineTokens& tokens);
    // Called before the line's first commands go to the sink: stops its
    // conversion (the line is then tried first) unless it may hand them over.
    void beforeHandingOver() const;

    // The choice block that starts the line takes the text line before it as
    // its heading (that line is then not written on its own), or the run's
    // caption, or none; the line before goes to the sink when it is no
    // heading. A heading too long to be held as one string starts the block's
    // going to the sink in parts at once: returns true then.
    bool settleHeading(talebook::Nav& nav);
    // Whether the line before heads the block; sets the caption as its heading
    // where that heads it instead.
    bool lineBeforeHeads(talebook::Nav& nav);
    // A heading of that text, for a choice block.
    std::shared_ptr<talebook::H1> makeHeading(std::string_view text);

    // Inline: asked before every hand-over, the sink has long started.
    void startSink() {
        if (!sinkStarted_) startSinkNow();
    }
    void startSinkNow();
    void add(talebook::CommandPtr command);
    void addAll(std::span<talebook::CommandPtr> commands);
    void addPrevious();
    // The line's commands in compact form go to the sink, and it holds them
    // no more. Out of line: only a long line of text has any, and the loop
    // would cost every line's hand-over registers to keep.
    [[gnu::noinline]] void addCompact(WalkedLine& line);
    void offer(talebook::CommandList& commands) override;
    // What offer does once a line may have something to hand over; out of
    // line, so that offer's quick return is a few instructions.
    [[gnu::noinline]] void handOverComplete(talebook::CommandList& commands);
    // Moves the line's commands but the last, all texts, to the compact form.
    void compactTexts(talebook::CommandList& commands);
    // The choice block that starts the line goes to the sink in parts from
    // now on, its heading given already.
    void openChoices(talebook::Nav& nav);
    // The open choice block's links so far go to the sink.
    void handOverChoices();
    // The open choice block, first of `commands`, is complete: its last
    // links and its end go to the sink, and it leaves the list.
    void closeChoices(talebook::CommandList& commands);

    ForwardRun& run_;
    CommandSink& sink_;
    // Receives the definition section's settings.
    talebook::TalebookBuilder builder_;
    bool sinkStarted_ = false;
    State state_ = State::definition;
    // The line before, which a choice block may take as its heading, and the
    // line being converted. They take turns, so that their storage serves
    // every line; they are swapped by pointer, since a line's parts would be
    // moved three times over at every line.
    WalkedLine lines_[2];
    WalkedLine* previous_ = &lines_[0];
    WalkedLine* current_ = &lines_[1];
    // Lines kept as tb_nop before the document's settings were complete.
    talebook::CommandList keptBeforeBody_;
    // The caption as it stood before the body line being converted, which a
    // refused line must not change and which heads a choice block that
    // starts the line.
    std::string captionBeforeLine_;
    // The run's count of caption statements when captionBeforeLine_ was set.
    std::size_t captionsSeen_;
    bool bodyLineOpen_ = false;
    // The line's commands may go to the sink while it is converted: it is
    // known to convert, or a refused line stops the run anyway. Set for the
    // run; only a line converted again changes it, while it is.
    bool lineMayLeave_ = !run_.options.keepGoing;
    DroppedTally dropped_;
    LineDrops lineDrops_;
    std::vector<bool> textStatements_;
    // Room for the title of a short heading, which serves every choice block.
    std::string headingTitle_;
};

}  // namespace sceneport
