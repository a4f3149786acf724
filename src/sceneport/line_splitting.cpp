#include "sceneport/line_splitting.h"

#include <cstddef>
#include <cstring>

namespace sceneport {

// Cuts at CR, LF and CR LF into `lines` (emptied first); a final line end
// gives no extra empty line. Line ends are found with memchr, which looks at
// many bytes at a time.
void splitInto(std::string_view text, std::vector<std::string_view>& lines) {
    lines.clear();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* start = begin;
    // The next LF, searched again only once passed: a text of many CR line
    // ends is not scanned to its far LF once per line.
    const char* lf = nullptr;
    bool lfFound = false;
    while (start != end) {
        if (!lfFound || (lf && lf < start)) {
            lf = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
            lfFound = true;
        }
        const char* lineEnd = lf ? lf : end;
        if (const auto* cr = static_cast<const char*>(std::memchr(start, '\r', static_cast<std::size_t>(lineEnd - start)))) {
            lines.emplace_back(start, static_cast<std::size_t>(cr - start));
            start = cr + ((cr + 1 != end && cr[1] == '\n') ? 2 : 1);
        } else {
            lines.emplace_back(start, static_cast<std::size_t>(lineEnd - start));
            start = lf ? lf + 1 : end;
        }
    }
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    splitInto(text, lines);
    return lines;
}

}  // namespace sceneport
