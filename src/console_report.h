#pragma once
// What the console shows for a conversion's outcome, and the exit code the
// outcome gives: 0 converted, 10 a line or command that cannot be converted,
// 1 an input that cannot be read.
#include <string>

#include "console_encoding.h"
#include "sceneport/outcome.h"
#include "tb2ns/converter.h"

namespace sceneport {

// The report's bytes in the console's character set, line ends included;
// empty for a converted outcome.
std::string consoleReport(const ForwardOutcome& outcome, ConsoleEncoding encoding = ConsoleEncoding::shiftJis);
std::string consoleReport(const tb2ns::ReverseOutcome& outcome,
                          ConsoleEncoding encoding = ConsoleEncoding::shiftJis);

int exitCodeOf(const ForwardOutcome& outcome);
int exitCodeOf(const tb2ns::ReverseOutcome& outcome);

}  // namespace sceneport
