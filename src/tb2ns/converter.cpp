#include "tb2ns/converter.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/reports.h"
#include "import/nscr/alias_tables.h"
#include "talebook/document.h"
#include "tb2ns/visitor.h"

namespace tb2ns {
namespace {

constexpr std::string_view lineEnd = "\r\n";

std::string_view withoutByteOrderMark(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
}

// The visit of one contents division: the aliases it numbers, its lines, and
// the first error it raised.
struct Visit {
    explicit Visit(bool nonop) : visitor(nonop, numAliases) {}

    nscr::AliasTable numAliases;
    TB2NSVisitor visitor;
    std::optional<std::string> error;
};

// Visits each top-level command as the reading hands it over, so that the
// document's commands are never held all at once. An error ends the visit
// but not the reading: a document that cannot be read is reported as such,
// whatever its commands. A later contents division replaces an earlier one,
// so it starts a new visit.
class VisitingHandler final : public talebook::ContentsHandler {
public:
    VisitingHandler(bool nonop, std::size_t documentBytes)
        : nonop_(nonop), documentBytes_(documentBytes), visit_(std::make_unique<Visit>(nonop_)) {}

    void contentsStarted() override {
        sawContents_ = true;
        visit_.reset();
        visit_ = newVisit();
    }

    void add(talebook::CommandPtr command) override {
        if (visit_->error) return;
        try {
            command->accept(visit_->visitor);
        } catch (const std::exception& error) {
            visit_->error = error.what();
        }
    }

    // The visitor visits a paragraph's commands in order, as it visits the
    // commands around it.
    bool opensParagraphs() const override { return true; }

    // The visitor writes a navigation block's choices as its links come,
    // and the block's lines when the block ends.
    bool streamsLinks() const override { return true; }
    void addLink(const talebook::A& link) override {
        if (!visit_->error) visit_->visitor.addChoice(link);
    }

    const Visit& visit() const { return *visit_; }
    bool sawContents() const { return sawContents_; }

    // The document's settings, which the reading fills.
    talebook::Talebook head;

private:
    // A script line is shorter than the element it comes from (text in the
    // code page takes two bytes where UTF-8 takes three): the document's size
    // is room enough for most scripts, and reserved memory that stays unused
    // is never touched. Reserved for the visit of a contents division only:
    // the visit made before one is found only stands in for it.
    std::unique_ptr<Visit> newVisit() const {
        auto visit = std::make_unique<Visit>(nonop_);
        visit->visitor.reserve(documentBytes_);
        return visit;
    }

    bool nonop_;
    std::size_t documentBytes_;
    std::unique_ptr<Visit> visit_;
    bool sawContents_ = false;
};

// The definition section with every declaration the visit collected, then
// the start label; the command lines follow it.
struct ScriptHead {
    std::string text;
    std::size_t lines = 0;

    void addLine(std::string_view line) {
        text.append(line).append(lineEnd);
        ++lines;
    }
};

ScriptHead scriptHead(const Visit& visit, const talebook::Talebook& settings, DefaultedCharacters& defaulted) {
    ScriptHead head;
    head.addLine("*define");
    head.addLine("linepage");
    const std::size_t beforeDeclarations = head.lines;
    DefaultedCharacters declared;
    for (const std::string& declaration : settingDeclarations(settings, &declared)) head.addLine(declaration);
    defaulted.add(declared.count, beforeDeclarations + declared.firstLine);
    if (const std::string underline = visit.visitor.underlineDeclaration(); !underline.empty())
        head.addLine(underline);
    for (const std::string& declaration : visit.visitor.channelDeclarations()) head.addLine(declaration);
    for (const auto& [name, number] : visit.numAliases)
        head.addLine(std::string("numalias ").append(name).append(",").append(number));
    head.addLine({});
    head.addLine("game");
    head.addLine({});
    head.addLine("*start");
    return head;
}

// Said on standard error: the script cannot hold what the code page lacks.
// In ASCII, which every console shows.
void warnDefaulted(std::ostream& warnings, const DefaultedCharacters& defaulted) {
    const std::string characters =
        defaulted.count == 1 ? "1 character" : std::to_string(defaulted.count) + " characters";
    warnings << common::warningReport({}, characters +
                                              " that Shift_JIS lacks written as a full-width question mark, the "
                                              "first on line " +
                                              std::to_string(defaulted.firstLine) + " of the script")
             << "\n";
}

}  // namespace

ReverseOutcome convertDocument(const sceneport::Options& options, std::string_view bytes, common::ByteSink& script,
                               std::ostream* warnings) {
    const std::string_view document = withoutByteOrderMark(bytes);
    VisitingHandler handler(options.nonop, document.size());
    try {
        talebook::readDocument(document, handler.head, handler);
    } catch (const talebook::ReadError& error) {
        return {ReverseOutcome::Status::notReadable, error.what()};
    }
    // A script, plain text or a page of another kind would give an empty
    // script that looks like a success.
    if (!handler.sawContents())
        return {ReverseOutcome::Status::notReadable,
                "not a Talebook document: no contents division (<div id=\"contents\">)"};
    const Visit& visit = handler.visit();
    if (visit.error) return {ReverseOutcome::Status::notConverted, *visit.error};
    // The command lines already hold the script code page where they need it.
    DefaultedCharacters defaulted;
    const ScriptHead head = scriptHead(visit, handler.head, defaulted);
    const DefaultedCharacters& body = visit.visitor.defaulted();
    defaulted.add(body.count, head.lines + body.firstLine);
    if (warnings && defaulted.count > 0) warnDefaulted(*warnings, defaulted);
    script.write(head.text);
    script.write(visit.visitor.bodyText());
    ReverseOutcome outcome;
    outcome.lines = head.lines + visit.visitor.lineCount();
    return outcome;
}

ReverseResult convertDocumentToScript(const sceneport::Options& options, std::string_view bytes) {
    ReverseResult result;
    common::StringSink sink(result.script);
    result.outcome = convertDocument(options, bytes, sink);
    return result;
}

}  // namespace tb2ns
