#pragma once
// What the console shows for a conversion's outcome, and the exit code the
// outcome gives: 0 converted, 10 a line or command that cannot be converted
// (and with keep-going, a document that keeps such lines as tb_nop),
// 1 an input that cannot be read.
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "console_encoding.h"
#include "sceneport/outcome.h"
#include "tb2ns/converter.h"

namespace sceneport {

// An error that names no line (an input that cannot be read, a file that
// cannot be written) as the console shows it, line end included.
std::string errorLine(std::string_view message, ConsoleEncoding encoding);

// Hands `take` the lines a forward outcome reports: the one that stopped the
// run, or every line kept as a tb_nop; none for a converted outcome.
void forEachRefusedLine(const ForwardOutcome& outcome, const std::function<void(const RefusedLine&)>& take);

// The report's bytes in the console's character set, line ends included,
// one report after another for lines kept; empty for a converted outcome.
std::string consoleReport(const ForwardOutcome& outcome, ConsoleEncoding encoding = ConsoleEncoding::shiftJis);
// The same written into `out` as it is made: a report of long lines is never
// held whole.
void writeConsoleReport(std::ostream& out, const ForwardOutcome& outcome,
                        ConsoleEncoding encoding = ConsoleEncoding::shiftJis);
std::string consoleReport(const tb2ns::ReverseOutcome& outcome,
                          ConsoleEncoding encoding = ConsoleEncoding::shiftJis);
void writeConsoleReport(std::ostream& out, const tb2ns::ReverseOutcome& outcome,
                        ConsoleEncoding encoding = ConsoleEncoding::shiftJis);

int exitCodeOf(const ForwardOutcome& outcome);
int exitCodeOf(const tb2ns::ReverseOutcome& outcome);

}  // namespace sceneport
