#include "console_report.h"

#include <sstream>

#include "common/reports.h"
#include "import/nscr/token.h"

namespace sceneport {
namespace {

// The report of one refused line.
void reportLine(std::ostringstream& report, const RefusedLine& line, ConsoleEncoding encoding) {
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

std::vector<RefusedLine> refusedLines(const ForwardOutcome& outcome) {
    switch (outcome.status) {
    case ForwardOutcome::Status::converted:
        return {};
    case ForwardOutcome::Status::linesKept:
        return outcome.keptLines;
    case ForwardOutcome::Status::lineNotTokenized:
    case ForwardOutcome::Status::lineNotConverted:
        break;
    }
    RefusedLine line;
    line.reason = outcome.status == ForwardOutcome::Status::lineNotTokenized ? RefusedLine::Reason::notTokenized
                                                                             : RefusedLine::Reason::notConverted;
    line.lineNumber = outcome.lineNumber;
    line.message = outcome.message;
    line.tokens = outcome.tokens;
    line.rejected = outcome.rejected;
    return {line};
}

std::string consoleReport(const ForwardOutcome& outcome, ConsoleEncoding encoding) {
    std::ostringstream report;
    for (const RefusedLine& line : refusedLines(outcome)) reportLine(report, line, encoding);
    return report.str();
}

std::string consoleReport(const tb2ns::ReverseOutcome& outcome, ConsoleEncoding encoding) {
    switch (outcome.status) {
    case tb2ns::ReverseOutcome::Status::converted: return {};
    case tb2ns::ReverseOutcome::Status::notConverted: return consoleText("conversion error: " + outcome.message, encoding) + "\n";
    case tb2ns::ReverseOutcome::Status::notReadable: return errorLine(outcome.message, encoding);
    }
    return {};
}

int exitCodeOf(const ForwardOutcome& outcome) {
    switch (outcome.status) {
    case ForwardOutcome::Status::converted: return 0;
    case ForwardOutcome::Status::lineNotConverted: return 10;
    case ForwardOutcome::Status::linesKept: return 10;
    case ForwardOutcome::Status::lineNotTokenized: return 1;
    }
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
