#include "sceneport/command_sinks.h"

#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "talebook/commands.h"
#include "talebook/element.h"

namespace sceneport {
namespace {

// The parts of a choice block as the document writer takes commands: the
// lines Nav::writeLines writes, the start with the heading, one link, or the
// end, each at the indentation the whole block would give it. The start may
// instead leave its heading's line open after "<h1", for the heading's text
// to be appended.
class ChoicesPart final : public talebook::Command {
public:
    enum class Part { start, startWithOpenHeading, link, end };
    ChoicesPart(Part part, const talebook::Command* inner) : part_(part), inner_(inner) {}

    std::string_view elementName() const override { return "nav"; }
    // Only ever written, never visited.
    void accept(talebook::ContentsVisitor&) const override {}
    void writeLines(talebook::LineWriter& writer, unsigned indent) const override {
        if (part_ == Part::start || part_ == Part::startWithOpenHeading) talebook::Nav::writeStartLine(writer, indent);
        if (part_ == Part::startWithOpenHeading) writer.writeText("<h1", talebook::childIndent(indent));
        if (inner_) inner_->writeLines(writer, talebook::childIndent(indent));
        if (part_ == Part::end) talebook::Nav::writeEndLine(writer, indent);
    }

private:
    Part part_;
    const talebook::Command* inner_;
};

}  // namespace

void DocumentSink::addAll(std::span<talebook::CommandPtr> commands) {
    document.commands.insert(document.commands.end(), std::make_move_iterator(commands.begin()),
                             std::make_move_iterator(commands.end()));
}

void DocumentSink::startChoices(std::shared_ptr<talebook::H1> heading) {
    auto nav = std::make_shared<talebook::Nav>();
    nav->heading = std::move(heading);
    choices_ = nav.get();
    document.commands.push_back(std::move(nav));
}

void DocumentSink::startChoices(const HeadingText& heading) {
    std::string text;
    heading.forEachPiece([&text](std::string_view piece) { text += piece; });
    startChoices(talebook::H1::create(talebook::Attributes{}, std::move(text)));
}

void TextSink::start(talebook::Talebook settings) { writer_.writeStart(settings); }

void TextSink::add(talebook::CommandPtr command) { write(*command); }

void TextSink::addAll(std::span<talebook::CommandPtr> commands) {
    for (const talebook::CommandPtr& command : commands) write(*command);
}

void TextSink::startChoices(std::shared_ptr<talebook::H1> heading) {
    write(ChoicesPart(ChoicesPart::Part::start, heading.get()));
}

void TextSink::startChoices(const HeadingText& heading) {
    // The writer ends a line only when the next one starts, and the text may
    // be handed on between the pieces as between commands: the heading's text
    // is appended to its open line, escaped a piece at a time as the whole
    // heading would be, and written as an H1 of that text is.
    write(ChoicesPart(ChoicesPart::Part::startWithOpenHeading, nullptr));
    bool empty = true;
    heading.forEachPiece([this, &empty](std::string_view piece) {
        if (piece.empty()) return;
        if (empty) text_ += '>';
        empty = false;
        makeRoom(piece.size());
        talebook::appendEscapedText(text_, piece);
        if (text_.size() >= flushBytes) flush();
    });
    text_ += empty ? " />" : "</h1>";
}

void TextSink::addChoice(std::shared_ptr<talebook::A> link) { write(ChoicesPart(ChoicesPart::Part::link, link.get())); }

void TextSink::endChoices() { write(ChoicesPart(ChoicesPart::Part::end, nullptr)); }

void TextSink::finish() {
    writer_.writeEnd();
    flush();
}

void TextSink::write(const talebook::Command& command) {
    writer_.write(command);
    if (text_.size() >= flushBytes) flush();
}

void TextSink::makeRoom(std::size_t bytes) {
    // A long command or piece is written into room made for it at once:
    // grown a doubling at a time, the text would hold its old and its new
    // storage together, more than the piece itself.
    if (bytes <= flushBytes) return;
    flush();
    text_.reserve(bytes + bytes / 8 + flushBytes);
}

void TextSink::flush() {
    bytes_.write(text_.view());
    text_.clear();
}

}  // namespace sceneport
