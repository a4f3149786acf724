#pragma once
// What a document that went back to a script and forward again may gain: a
// text line that the document does not break (it stood before a command, or
// ended in a click or page wait) comes back broken, for a script line never
// goes on to the next one. These helpers compare two documents apart from
// those breaks.
#include <cstddef>
#include <string>
#include <string_view>

namespace sceneport::testing {

inline std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The document's text without its line breaks and its layout (line ends and
// indentation), which a gained break moves. Blanks at the end of a line go
// too: a script line that now ends there does not keep them.
inline std::string withoutBreaks(std::string_view document) {
    constexpr std::string_view lineBreak = "<br />";
    std::string out;
    out.reserve(document.size());
    const auto endLine = [&out] {
        while (!out.empty() && out.back() == ' ') out.pop_back();
    };
    for (std::size_t i = 0; i < document.size();) {
        if (document.substr(i, lineBreak.size()) == lineBreak) {
            endLine();
            i += lineBreak.size();
            continue;
        }
        const char c = document[i++];
        if (c == '\r' || c == '\n') endLine();
        else if (c != '\t') out.push_back(c);
    }
    return out;
}

// The empty lines of a document as the writing lays them out.
inline std::size_t emptyLines(std::string_view document) { return occurrences(document, "\r\n\t\r\n"); }

}  // namespace sceneport::testing
