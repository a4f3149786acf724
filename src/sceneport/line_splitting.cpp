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
    // The next LF and the next CR, each searched again only once passed: a
    // text of one kind of line end is searched for the other kind once, not
    // once per line.
    const auto nextOf = [end](const char* from, char byte) {
        const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
        return found ? static_cast<const char*>(found) : end;
    };
    const char* start = begin;
    const char* lf = start != end ? nextOf(start, '\n') : end;
    const char* cr = start != end ? nextOf(start, '\r') : end;
    while (start != end) {
        if (lf < start) lf = nextOf(start, '\n');
        if (cr < start) cr = nextOf(start, '\r');
        if (cr < lf) {
            lines.emplace_back(start, static_cast<std::size_t>(cr - start));
            start = cr + ((cr + 1 != end && cr[1] == '\n') ? 2 : 1);
        } else {
            lines.emplace_back(start, static_cast<std::size_t>(lf - start));
            start = lf != end ? lf + 1 : end;
        }
    }
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    splitInto(text, lines);
    return lines;
}

}  // namespace sceneport
