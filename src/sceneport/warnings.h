#pragma once
// The warnings of the forward conversion, worded in this one place. They go
// to standard error in the program, one line each.
#include <cstddef>
#include <ostream>
#include <string>

#include "options.h"
#include "sceneport/outcome.h"

namespace sceneport {

// How a report names the input's line `lineNumber` (counted from 1 across the
// whole input): as the options name it, "line N" where they name none.
std::string nameOfLine(const Options& options, std::size_t lineNumber);

// The line's commands after a condition were left out: a document can make
// only a jump conditional, and nothing may run that the condition guards.
void warnConditionalCommandsLeftOut(std::ostream* warnings, const Options& options, std::size_t lineNumber);

// The summary of what a written document left out without an error, one
// line each: command words without a document element (most frequent
// first), half-width text inside Japanese text, a script that gives no body.
// Lines are named as `options` name them (nameOfLine). Empty when nothing
// was left out.
std::string droppedContentWarnings(const DroppedContent& dropped, const Options& options);

}  // namespace sceneport
