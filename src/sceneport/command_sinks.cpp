#include "sceneport/command_sinks.h"

#include <string_view>

#include "talebook/commands.h"

namespace sceneport {
namespace {

// The parts of a choice block as the document writer takes commands: the
// lines Nav::writeLines writes, the start with the heading, one link, or the
// end, each at the indentation the whole block would give it.
class ChoicesPart final : public talebook::Command {
public:
    enum class Part { start, link, end };
    ChoicesPart(Part part, const talebook::Command* inner) : part_(part), inner_(inner) {}

    std::string_view elementName() const override { return "nav"; }
    // Only ever written, never visited.
    void accept(talebook::ContentsVisitor&) const override {}
    void writeLines(talebook::LineWriter& writer, unsigned indent) const override {
        if (part_ == Part::start) writer.startIndentedLine(indent) += "<nav>";
        if (inner_) inner_->writeLines(writer, talebook::childIndent(indent));
        if (part_ == Part::end) writer.startIndentedLine(indent) += "</nav>";
    }

private:
    Part part_;
    const talebook::Command* inner_;
};

}  // namespace

void DocumentSink::startChoices(std::shared_ptr<talebook::H1> heading) {
    auto nav = std::make_shared<talebook::Nav>();
    nav->heading = std::move(heading);
    choices_ = nav.get();
    document.commands.push_back(std::move(nav));
}

void TextSink::start(talebook::Talebook settings) { writer_.writeStart(settings); }

void TextSink::add(talebook::CommandPtr command) { write(*command); }

void TextSink::startChoices(std::shared_ptr<talebook::H1> heading) {
    write(ChoicesPart(ChoicesPart::Part::start, heading.get()));
}

void TextSink::addChoice(std::shared_ptr<talebook::A> link) { write(ChoicesPart(ChoicesPart::Part::link, link.get())); }

void TextSink::endChoices() { write(ChoicesPart(ChoicesPart::Part::end, nullptr)); }

void TextSink::finish() {
    writer_.writeEnd();
    flush();
}

void TextSink::write(const talebook::Command& command) {
    // A long command is written into room made for it at once: grown a
    // doubling at a time, the text would hold its old and its new storage
    // together, more than the command itself.
    if (const std::size_t least = command.leastWrittenBytes(); least > flushBytes) {
        flush();
        text_.reserve(least + least / 8 + flushBytes);
    }
    writer_.write(command);
    if (text_.size() >= flushBytes) flush();
}

void TextSink::flush() {
    bytes_.write(text_);
    text_.clear();
}

}  // namespace sceneport
