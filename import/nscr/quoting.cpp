/*
 * Taking quotes off and putting them on both rest on one test of the text's first and last
 * characters.
 */
#include "import/nscr/quoting.h"

namespace nscr {
namespace {

bool isQuoted(std::string_view text) {
    // A lone quote is both first and last character; the size test keeps it from counting as a
    // pair.
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

}  // namespace

std::string_view unquoted(std::string_view text) {
    return isQuoted(text) ? text.substr(1, text.size() - 2) : text;
}

std::string unquote(std::string_view text) { return std::string(unquoted(text)); }

std::string quote(std::string_view text) {
    if (isQuoted(text)) return std::string(text);
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

}  // namespace nscr
