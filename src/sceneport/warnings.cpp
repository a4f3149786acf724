#include "sceneport/warnings.h"

#include <sstream>

namespace sceneport {
namespace {

std::string times(std::size_t count) { return count == 1 ? "once" : std::to_string(count) + " times"; }

std::string lines(std::size_t count) { return count == 1 ? "1 line" : std::to_string(count) + " lines"; }

}  // namespace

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

std::string droppedContentWarnings(const DroppedContent& dropped, const Options& options) {
    auto location = [&options](std::size_t lineNumber) { return nameOfLine(options, lineNumber); };
    std::ostringstream text;
    for (const DroppedWord& word : dropped.words)
        text << "warning: \"" << word.word << "\" gives no document element: left out " << times(word.count)
             << ", first at " << location(word.firstLine) << "\n";
    if (dropped.asciiTextLines > 0)
        text << "warning: half-width text inside Japanese text is left out on " << lines(dropped.asciiTextLines)
             << ", first at " << location(dropped.firstAsciiTextLine) << ": \"" << dropped.firstAsciiText << "\"\n";
    if (dropped.linesWithoutBody > 0) {
        text << "warning: the script gives no document command: ";
        if (dropped.gameLine == 0) {
            text << "no \"game\" line ends the definitions";
        } else {
            text << "no \"*start\" line follows \"game\" (" << location(dropped.gameLine) << ")";
            if (dropped.startBeforeGameLine > 0)
                text << "; \"*start\" stands before it (" << location(dropped.startBeforeGameLine) << ")";
        }
        text << "; " << lines(dropped.linesWithoutBody) << " with content "
             << (dropped.linesWithoutBody == 1 ? "is" : "are") << " left out\n";
    }
    return text.str();
}

}  // namespace sceneport
