#include "sceneport/warnings.h"

namespace sceneport {

void warnConditionalCommandsLeftOut(std::ostream* warnings, std::size_t lineNumber) {
    if (!warnings) return;
    *warnings << "warning: line " << lineNumber
              << ": the commands after the condition are left out (a document can only make a jump conditional)\n";
}

}  // namespace sceneport
