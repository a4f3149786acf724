/*
 * Counts line ends in one pass, looking one character ahead at a CR.
 */
#include "common/line_ends.h"

namespace common {

std::size_t countLineEnds(std::string_view text, std::size_t from, std::size_t to) {
    std::size_t count = 0;
    // The look ahead may pass `to`: in "a\r\nb", [0, 2) gives 0 and [2, 4) gives 1.
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] == '\n') ++count;
        else if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ++count;
    }
    return count;
}

std::size_t countLineEnds(std::string_view text) { return countLineEnds(text, 0, text.size()); }

}  // namespace common
