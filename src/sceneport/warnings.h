#pragma once
// The warnings of the forward conversion, worded in this one place. They go
// to the run's warning stream (standard error in the program), one line each;
// without a stream they are dropped.
#include <cstddef>
#include <ostream>

namespace sceneport {

// The line's commands after a condition were left out: a document can make
// only a jump conditional, and nothing may run that the condition guards.
void warnConditionalCommandsLeftOut(std::ostream* warnings, std::size_t lineNumber);

}  // namespace sceneport
