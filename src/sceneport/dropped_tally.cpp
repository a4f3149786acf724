#include "sceneport/dropped_tally.h"

#include <algorithm>
#include <utility>

namespace sceneport {

void DroppedTally::takeSome(LineDrops& line, std::size_t lineNumber) {
    for (std::string& word : line.words) {
        auto [it, added] = wordIndex_.try_emplace(word, content_.words.size());
        if (added) content_.words.push_back(DroppedWord{std::move(word), 0, lineNumber});
        ++content_.words[it->second].count;
    }
    if (line.hasAsciiText) {
        if (content_.asciiTextLines == 0) {
            content_.firstAsciiTextLine = lineNumber;
            content_.firstAsciiText = std::move(line.asciiText);
        }
        ++content_.asciiTextLines;
    }
    line.clear();
}

DroppedContent DroppedTally::result() {
    // Words were added in the order of their first use; a stable sort keeps
    // that order among words used equally often.
    std::stable_sort(content_.words.begin(), content_.words.end(),
                     [](const DroppedWord& a, const DroppedWord& b) { return a.count > b.count; });
    // With a body, the lines before it are definitions and the stretch the
    // engine skips, not lost story.
    if (bodyStarted_) {
        content_.linesWithoutBody = 0;
        content_.startBeforeGameLine = 0;
    }
    wordIndex_.clear();
    return std::move(content_);
}

}  // namespace sceneport
