#include "console_report.h"

#include <sstream>

#include "import/nscr/token.h"

namespace sceneport {
namespace {

// The words of an input that cannot be read, as every other error of the run
// is printed.
std::string errorLine(const std::string& message, ConsoleEncoding encoding) {
    return "error: " + consoleText(message, encoding) + "\n";
}

}  // namespace

std::string consoleReport(const ForwardOutcome& outcome, ConsoleEncoding encoding) {
    switch (outcome.status) {
    case ForwardOutcome::Status::converted:
        return {};
    case ForwardOutcome::Status::lineNotTokenized:
        // Tokenizer errors have always named the line by its index from 0.
        return errorLine(std::to_string(outcome.lineNumber - 1) + ": " + outcome.message, encoding);
    case ForwardOutcome::Status::lineNotConverted:
        break;
    }
    std::ostringstream report;
    // The rejected token's dump has no line end: the report's first line
    // continues it. Its length is that of the text as printed.
    if (outcome.rejected) {
        const std::string printed = consoleText(outcome.rejected->text, encoding);
        nscr::dumpToken(report, nscr::Token{printed, outcome.rejected->type});
    }
    report << "line " << outcome.lineNumber << ": " << consoleText(outcome.message, encoding) << "\n";
    for (const auto& token : outcome.tokens) report << consoleText(token, encoding) << "\n";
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
