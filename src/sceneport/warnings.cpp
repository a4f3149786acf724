/*
 * Words the conversion's warnings along two routes: one writes a single warning to a stream as
 * soon as it arises, the other turns the counts gathered in a DroppedContent into one text that
 * the caller outputs. Both name lines through nameOfLine and put their words through
 * common::warningReport, so the two kinds read alike.
 */
#include "sceneport/warnings.h"

#include <string>

#include "common/reports.h"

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
    // A null stream turns this warning off.
    if (!warnings) return;
    *warnings << common::warningReport(nameOfLine(options, lineNumber),
                                       "the commands after the condition are left out (a document can only make a "
                                       "jump conditional)")
              << "\n";
}

std::string droppedContentWarnings(const DroppedContent& dropped, const Options& options) {
    auto location = [&options](std::size_t lineNumber) { return nameOfLine(options, lineNumber); };
    std::string text;
    // No location is passed, because a summary can cover many lines; the words name the place
    // instead.
    auto warn = [&text](const std::string& words) { text += common::warningReport({}, words) + "\n"; };
    for (const DroppedWord& word : dropped.words)
        warn("\"" + word.word + "\" gives no document element: left out " + times(word.count) + ", first at " +
             location(word.firstLine));
    if (dropped.asciiTextLines > 0)
        warn("half-width text inside Japanese text is left out on " + lines(dropped.asciiTextLines) + ", first at " +
             location(dropped.firstAsciiTextLine) + ": \"" + std::string(dropped.firstAsciiText) + "\"");
    if (dropped.linesWithoutBody > 0) {
        std::string words = "the script gives no document command: ";
        // Lines count from 1, so 0 is free to mean that no such line was found.
        if (dropped.gameLine == 0) {
            words += "no \"game\" line ends the definitions";
        } else {
            words += "no \"*start\" line follows \"game\" (" + location(dropped.gameLine) + ")";
            if (dropped.startBeforeGameLine > 0)
                words += "; \"*start\" stands before it (" + location(dropped.startBeforeGameLine) + ")";
        }
        // The verb follows the count: 1 gives "1 line with content is left out", 3 gives "3 lines
        // with content are left out".
        words += "; " + lines(dropped.linesWithoutBody) + " with content " +
                 (dropped.linesWithoutBody == 1 ? "is" : "are") + " left out";
        warn(words);
    }
    return text;
}

}  // namespace sceneport
