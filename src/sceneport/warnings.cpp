#include "sceneport/warnings.h"

namespace sceneport {

std::string nameOfLine(const Options& options, std::size_t lineNumber) {
    if (options.nameLine) return options.nameLine(lineNumber);
    return "line " + std::to_string(lineNumber);
}

void warnConditionalCommandsLeftOut(std::ostream* warnings, const Options& options, std::size_t lineNumber) {
    if (!warnings) return;
    *warnings << nameOfLine(options, lineNumber)
              << ": warning: the commands after the condition are left out (a document can only make a jump "
                 "conditional)\n";
}

}  // namespace sceneport
