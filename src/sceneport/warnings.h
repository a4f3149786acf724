#pragma once
// The warnings of the forward conversion, worded in this one place. They go
// to the run's warning stream (standard error in the program), one line each;
// without a stream they are dropped.
#include <cstddef>
#include <ostream>
#include <string>

#include "options.h"

namespace sceneport {

// How a report names the input's line `lineNumber` (counted from 1 across the
// whole input): as the options name it, "line N" where they name none.
std::string nameOfLine(const Options& options, std::size_t lineNumber);

// The line's commands after a condition were left out: a document can make
// only a jump conditional, and nothing may run that the condition guards.
void warnConditionalCommandsLeftOut(std::ostream* warnings, const Options& options, std::size_t lineNumber);

}  // namespace sceneport
