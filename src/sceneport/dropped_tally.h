#pragma once
// Tallies what the document leaves out without an error while a script is
// walked: command words without a document element, half-width text inside
// Japanese text, and lines that no section converts. What one line left out
// is held apart until the line is taken, so that a refused line counts
// nothing.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sceneport/outcome.h"

namespace sceneport {

// What one line left out; empty again once taken or discarded.
struct LineDrops {
    std::vector<std::string> words;
    std::string asciiText;  // the first half-width text left out of the line's Japanese text
    bool hasAsciiText = false;

    void clear() {
        words.clear();
        asciiText.clear();
        hasAsciiText = false;
    }
};

class DroppedTally {
public:
    // Counts what the line numbered `lineNumber` (from 1) left out, and empties it.
    // Most lines leave nothing out: told apart here, without the call.
    void take(LineDrops& line, std::size_t lineNumber) {
        if (!line.words.empty() || line.hasAsciiText) takeSome(line, lineNumber);
    }

    // The section walk: where "game" and a "*start" before it stand, and a
    // line with content that no section converts unless a body follows.
    void gameAt(std::size_t lineNumber) { content_.gameLine = lineNumber; }
    void startBeforeGameAt(std::size_t lineNumber) {
        if (content_.startBeforeGameLine == 0) content_.startBeforeGameLine = lineNumber;
    }
    void lineAwaitingBody() { ++content_.linesWithoutBody; }
    void bodyStarted() { bodyStarted_ = true; }

    // The summary; the tally is spent.
    DroppedContent result();

private:
    // take() for a line that left something out.
    void takeSome(LineDrops& line, std::size_t lineNumber);

    DroppedContent content_;
    std::unordered_map<std::string, std::size_t> wordIndex_;  // word -> index in content_.words
    bool bodyStarted_ = false;
};

}  // namespace sceneport
