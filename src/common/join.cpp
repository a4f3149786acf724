/*
 * Sums the sizes first, so that appending the pieces never has to grow the text again.
 */
#include "common/join.h"

namespace common {

std::string join(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string text;
    text.reserve(size);
    for (std::string_view piece : pieces) text += piece;
    return text;
}

}  // namespace common
