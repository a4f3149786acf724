// Arbitrary bytes as a document, converted in memory: a script, a visit error
// or a reading error. A script that comes out
// - holds exactly the lines the conversion says it wrote, each ended by
//   CR LF: no line end and no NUL came into it from the document's values;
// - converted forward again, ends in a document or a failing line that it
//   names, and a document that holds no kind of command the first document
//   did not hold: a document never adds a command to the script.
// The last input byte chooses whether comments are dropped, so both visits
// are reached from the same corpus.
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "sceneport/converter.h"
#include "talebook/commands.h"
#include "talebook/document.h"
#include "tb2ns/converter.h"

namespace {

// What a script line does, as far as a document command can ask for it.
enum class Kind {
    text,  // text, ruby, line breaks, empty lines
    label,
    picture,
    sound,
    stopMusic,
    stopSounds,
    choice,
    jump,
    end,
    wait,
    movie,
    assignment,
    comment,
    input,
    unknown,  // a command the reverse conversion writes nothing for
    count,
};

constexpr const char* kindNames[] = {
    "text", "label", "picture", "sound", "stopMusic", "stopSounds", "choice", "jump",
    "end", "wait", "movie", "assignment", "comment", "input", "unknown",
};
static_assert(std::size(kindNames) == static_cast<std::size_t>(Kind::count));

using Kinds = std::bitset<static_cast<std::size_t>(Kind::count)>;

// Records the kinds of the commands it visits. A heading of a choice is
// written as a text line before it, so on the document's side it counts as
// text too.
class KindRecorder final : public talebook::ContentsVisitor {
public:
    explicit KindRecorder(bool headingsAreText) : headingsAreText_(headingsAreText) {}

    Kinds kinds;

    void record(const talebook::Command& command) {
        const std::string_view name = command.elementName();
        if (name == "tb_trace" || name == "h1") add(Kind::unknown);
        command.accept(*this);
    }

    void visit(const talebook::TBStopbgm&) override { add(Kind::stopMusic); }
    void visit(const talebook::Img&) override { add(Kind::picture); }
    void visit(const talebook::Fg&) override { add(Kind::picture); }
    void visit(const talebook::Audio&) override { add(Kind::sound); }
    void visit(const talebook::Br& command) override {
        add(command.id() && !command.id()->empty() ? Kind::label : Kind::text);
    }
    void visit(const talebook::Text&) override { add(Kind::text); }
    void visit(const talebook::Nav& command) override {
        if (!command.links.empty()) add(Kind::choice);
        if (command.heading && headingsAreText_) add(Kind::text);
    }
    void visit(const talebook::A&) override { add(Kind::jump); }
    void visit(const talebook::Ruby&) override { add(Kind::text); }
    void visit(const talebook::TBClose&) override { add(Kind::end); }
    void visit(const talebook::TBWait&) override { add(Kind::wait); }
    void visit(const talebook::Video&) override { add(Kind::movie); }
    void visit(const talebook::TBLet&) override { add(Kind::assignment); }
    void visit(const talebook::TBNop&) override { add(Kind::comment); }
    void visit(const talebook::TBStopAllse&) override { add(Kind::stopSounds); }
    void visit(const talebook::Input&) override { add(Kind::input); }
    void visit(const talebook::Blank&) override { add(Kind::text); }

private:
    void add(Kind kind) { kinds.set(static_cast<std::size_t>(kind)); }
    bool headingsAreText_;
};

// The kinds of every command of the contents, those inside paragraphs too.
Kinds kindsOf(const talebook::CommandList& commands, bool headingsAreText) {
    KindRecorder recorder(headingsAreText);
    for (const auto& command : commands) {
        const auto* paragraph = dynamic_cast<const talebook::P*>(command.get());
        if (!paragraph) {
            recorder.record(*command);
            continue;
        }
        talebook::ParagraphWalk walk(*paragraph);
        while (auto step = walk.next())
            if (step->event == talebook::ParagraphWalk::Event::command) recorder.record(*step->command);
    }
    return recorder.kinds;
}

// The lines of a script: each ended by CR LF, no other CR, LF or NUL.
bool hasLines(std::string_view script, std::size_t lines) {
    std::size_t ends = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c == '\0' || c == '\n') return false;
        if (c == '\r') {
            if (i + 1 == script.size() || script[i + 1] != '\n') return false;
            ++ends;
            ++i;
        }
    }
    return ends == lines && (script.empty() || script.ends_with("\r\n"));
}

[[noreturn]] void violated(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    sceneport::Options options;
    options.nonop = size > 0 && (data[size - 1] & 1) != 0;
    const tb2ns::ReverseResult result = tb2ns::convertDocumentToScript(options, bytes);
    if (!result.outcome.converted()) return 0;
    if (!hasLines(result.script, result.outcome.lines))
        violated("the script holds lines the conversion did not write");

    auto forward = sceneport::convertScriptToDocument(options, result.script);
    if (!forward.outcome.converted()) {
        if (forward.outcome.lineNumber == 0) violated("a failed forward conversion names no line");
        return 0;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const talebook::Talebook document(bytes);  // the conversion read it already
    const Kinds held = kindsOf(document.commands, true);
    const Kinds written = kindsOf(forward.document.commands, false);
    if ((written & ~held).any()) {
        for (std::size_t kind = 0; kind < written.size(); ++kind)
            if (written[kind] && !held[kind]) std::fprintf(stderr, "%s: not in the document\n", kindNames[kind]);
        violated("the script holds a kind of command the document did not hold");
    }
    return 0;
}
