#include "console_report.h"

#include <sstream>

#include "import/nscr/charset.h"
#include "import/nscr/token.h"

namespace sceneport {
namespace {

// The words of an input that cannot be read, as every other error of the run
// is printed.
std::string errorLine(const std::string& message) { return "error: " + nscr::toShiftJis(message) + "\n"; }

}  // namespace

std::string consoleReport(const ForwardOutcome& outcome) {
    switch (outcome.status) {
    case ForwardOutcome::Status::converted:
        return {};
    case ForwardOutcome::Status::lineNotTokenized:
        // Tokenizer errors have always named the line by its index from 0.
        return errorLine(std::to_string(outcome.lineNumber - 1) + ": " + outcome.message);
    case ForwardOutcome::Status::lineNotConverted:
        break;
    }
    std::ostringstream report;
    // The rejected token's dump has no line end: the report's first line
    // continues it.
    if (outcome.rejected) {
        const std::string printed = nscr::toShiftJis(outcome.rejected->text);
        nscr::dumpToken(report, nscr::Token{printed, outcome.rejected->type});
    }
    report << "line " << outcome.lineNumber << ": " << nscr::toShiftJis(outcome.message) << "\n";
    for (const auto& token : outcome.tokens) report << nscr::toShiftJis(token) << "\n";
    return report.str();
}

std::string consoleReport(const tb2ns::ReverseOutcome& outcome) {
    switch (outcome.status) {
    case tb2ns::ReverseOutcome::Status::converted: return {};
    case tb2ns::ReverseOutcome::Status::notConverted: return nscr::toShiftJis("conversion error: " + outcome.message) + "\n";
    case tb2ns::ReverseOutcome::Status::notReadable: return errorLine(outcome.message);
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
