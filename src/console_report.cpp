/*
 * Turns a conversion's outcome into the text the console shows and into an exit code. A forward
 * outcome is first broken into refused lines by forEachRefusedLine, and each is formatted straight
 * into the stream; the string form is that same stream form run into a buffer. A reverse outcome
 * works the other way round: its string is built first and the stream form prints it. Messages and
 * token texts pass through consoleText on the way out, and nothing is kept between calls.
 */
#include "console_report.h"

#include <sstream>

#include "common/reports.h"
#include "import/nscr/token.h"

namespace sceneport {
namespace {

// The report of one refused line.
void reportLine(std::ostream& report, const RefusedLine& line, ConsoleEncoding encoding) {
    if (line.reason == RefusedLine::Reason::notTokenized) {
        // Tokenizer errors have always named the line by its index from 0.
        report << errorLine(std::to_string(line.lineNumber - 1) + ": " + line.message, encoding);
        return;
    }
    // The rejected token's dump has no line end: the report's first line
    // continues it. Its length is that of the text as printed.
    if (line.rejected) {
        const std::string printed = consoleText(line.rejected->text, encoding);
        nscr::dumpToken(report, nscr::Token{printed, line.rejected->type});
    }
    report << "line " << line.lineNumber << ": " << consoleText(line.message, encoding) << "\n";
    for (const auto& token : line.tokens) report << consoleText(token, encoding) << "\n";
}

}  // namespace

std::string errorLine(std::string_view message, ConsoleEncoding encoding) {
    return common::errorReport({}, consoleText(message, encoding)) + "\n";
}

void forEachRefusedLine(const ForwardOutcome& outcome, const std::function<void(const RefusedLine&)>& take) {
    switch (outcome.status) {
    case ForwardOutcome::Status::converted:
        return;
    case ForwardOutcome::Status::linesKept:
        for (const RefusedLine& line : outcome.keptLines) take(line);
        return;
    case ForwardOutcome::Status::lineNotTokenized:
    case ForwardOutcome::Status::lineNotConverted:
        break;
    }
    // A run that stopped describes its line in the outcome's own fields. They are copied into a
    // RefusedLine so that `take` handles it just as it handles a kept line. This copy ends with
    // the call, so `take` must not hold on to a reference to it.
    RefusedLine line;
    line.reason = outcome.status == ForwardOutcome::Status::lineNotTokenized ? RefusedLine::Reason::notTokenized
                                                                             : RefusedLine::Reason::notConverted;
    line.lineNumber = outcome.lineNumber;
    line.message = outcome.message;
    line.tokens = outcome.tokens;
    line.rejected = outcome.rejected;
    take(line);
}

std::string consoleReport(const ForwardOutcome& outcome, ConsoleEncoding encoding) {
    std::ostringstream report;
    writeConsoleReport(report, outcome, encoding);
    return report.str();
}

void writeConsoleReport(std::ostream& out, const ForwardOutcome& outcome, ConsoleEncoding encoding) {
    forEachRefusedLine(outcome, [&out, encoding](const RefusedLine& line) { reportLine(out, line, encoding); });
}

std::string consoleReport(const tb2ns::ReverseOutcome& outcome, ConsoleEncoding encoding) {
    switch (outcome.status) {
    case tb2ns::ReverseOutcome::Status::converted: return {};
    // This message gets its own prefix and does not pass through errorLine, unlike the one for an
    // unreadable input.
    case tb2ns::ReverseOutcome::Status::notConverted: return consoleText("conversion error: " + outcome.message, encoding) + "\n";
    case tb2ns::ReverseOutcome::Status::notReadable: return errorLine(outcome.message, encoding);
    }
    return {};
}

void writeConsoleReport(std::ostream& out, const tb2ns::ReverseOutcome& outcome, ConsoleEncoding encoding) {
    out << consoleReport(outcome, encoding);
}

int exitCodeOf(const ForwardOutcome& outcome) {
    switch (outcome.status) {
    case ForwardOutcome::Status::converted: return 0;
    case ForwardOutcome::Status::lineNotConverted: return 10;
    case ForwardOutcome::Status::linesKept: return 10;
    case ForwardOutcome::Status::lineNotTokenized: return 1;
    }
    // Reached only by a status outside the enumerators, which then counts as a failure and not as
    // success.
    return 1;
}

int exitCodeOf(const tb2ns::ReverseOutcome& outcome) {
    switch (outcome.status) {
    case tb2ns::ReverseOutcome::Status::converted: return 0;
    case tb2ns::ReverseOutcome::Status::notConverted: return 10;
    case tb2ns::ReverseOutcome::Status::notReadable: return 1;
    }
    return 1;
}

}  // namespace sceneport
