#pragma once
// How a forward conversion ended, as a value: converted, or the line that
// stopped it. The entry turns it into an exit code and the console's report.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "import/nscr/token.h"

namespace sceneport {

// The token a handler could not take; the report shows it before the line.
struct RejectedToken {
    nscr::TokenType type = nscr::TokenType::textRun;
    std::string text;  // UTF-8
};

struct ForwardOutcome {
    enum class Status {
        converted,
        lineNotConverted,  // a handler refused the line
        lineNotTokenized,  // the tokenizer refused the line (it comes before any refused line)
    };
    Status status = Status::converted;
    std::size_t lineNumber = 0;         // of the failing line, counted from 1 across the whole input
    std::string message;                // why, in UTF-8
    std::vector<std::string> tokens;    // the refused line's token texts, in UTF-8
    std::optional<RejectedToken> rejected;

    bool converted() const { return status == Status::converted; }
};

}  // namespace sceneport
