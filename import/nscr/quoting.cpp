/*
 * Returns owned copies of text, its enclosing quotes stripped or ensured.
 */
#include "import/nscr/quoting.h"

namespace nscr {

std::string unquote(std::string_view text) { return std::string(unquoted(text)); }

std::string quote(std::string_view text) {
    // A lone quote character is too short to count as quoted, so it comes back as three.
    if (isQuoted(text)) return std::string(text);
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

}  // namespace nscr
