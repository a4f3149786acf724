#pragma once
// Where the forward walk's commands go: a document in memory, or the
// document's text handed on in large pieces.
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/byte_sink.h"
#include "talebook/command.h"
#include "talebook/document.h"
#include "talebook/nav.h"

namespace sceneport {

// The text of a choice block's heading given in pieces, so that a heading as
// long as a script line is never held as one string.
class HeadingText {
public:
    virtual ~HeadingText() = default;
    // Hands the pieces to `take` in order; the text is all of them joined.
    virtual void forEachPiece(const std::function<void(std::string_view)>& take) const = 0;
};

// Where the walker's commands go once no later line can take them back: into
// a document in memory, or straight into the document's text.
class CommandSink {
public:
    virtual ~CommandSink() = default;
    // The document's settings are complete (the definition section is over);
    // called once, before the first command.
    virtual void start(talebook::Talebook settings) = 0;
    virtual void add(talebook::CommandPtr command) = 0;
    // The same for each command in order: a line's commands are handed over
    // at once, rather than a call and a copy for each. The commands may be
    // moved from.
    virtual void addAll(std::span<talebook::CommandPtr> commands) = 0;
    // A choice block given a part at a time: it starts with its heading (which
    // may be null), takes its links in order, and ends. No other command
    // comes in between.
    virtual void startChoices(std::shared_ptr<talebook::H1> heading) = 0;
    // The same with a heading of the text given (which may be empty).
    virtual void startChoices(const HeadingText& heading) = 0;
    virtual void addChoice(std::shared_ptr<talebook::A> link) = 0;
    virtual void endChoices() = 0;
};

// Collects the document in memory.
class DocumentSink final : public CommandSink {
public:
    void start(talebook::Talebook settings) override { document = std::move(settings); }
    void add(talebook::CommandPtr command) override { document.commands.push_back(std::move(command)); }
    void addAll(std::span<talebook::CommandPtr> commands) override;
    void startChoices(std::shared_ptr<talebook::H1> heading) override;
    void startChoices(const HeadingText& heading) override;
    void addChoice(std::shared_ptr<talebook::A> link) override { choices_->links.push_back(std::move(link)); }
    void endChoices() override { choices_ = nullptr; }

    talebook::Talebook document;

private:
    talebook::Nav* choices_ = nullptr;
};

// Writes the document's text as the commands come, handing it to the sink
// in large pieces.
class TextSink final : public CommandSink, private talebook::LongCommandRoom {
public:
    // The text's storage is reserved once, for a flush's worth and the
    // command that passes it, rather than grown into in steps, each of which
    // would move the text and touch new memory.
    explicit TextSink(common::ByteSink& bytes) : LongCommandRoom(flushBytes), bytes_(bytes) {
        text_.reserve(flushBytes + flushBytes / 4);
    }

    void start(talebook::Talebook settings) override;
    void add(talebook::CommandPtr command) override;
    void addAll(std::span<talebook::CommandPtr> commands) override;
    // The block is written as the whole Nav would be, a part at a time.
    void startChoices(std::shared_ptr<talebook::H1> heading) override;
    // The heading's line is written a piece at a time too.
    void startChoices(const HeadingText& heading) override;
    void addChoice(std::shared_ptr<talebook::A> link) override;
    void endChoices() override;

    // The rest of the text, with the end of the page.
    void finish();

private:
    static constexpr std::size_t flushBytes = std::size_t{1} << 18;

    // Out of line: a flush is seldom, and inlined into the loops that write
    // commands it would take registers each of them saves and restores.
    [[gnu::noinline]] void flush();
    // Makes room for `bytes` more at once when they are many (more than a
    // flush's worth); the writer tells of the long commands.
    void makeRoom(std::size_t bytes) override;
    void write(const talebook::Command& command);

    common::ByteSink& bytes_;
    talebook::DocumentText text_;
    talebook::DocumentWriter writer_{text_, this};
};

}  // namespace sceneport
