#pragma once
// The double quotes of script string literals, taken off wherever a literal
// is read and put on wherever one is written.
#include <string>
#include <string_view>

namespace nscr {

// Enclosed in one pair of double quotes (text of at least 2 characters).
inline bool isQuoted(std::string_view text) { return text.size() >= 2 && text.front() == '"' && text.back() == '"'; }
// Removes one pair of enclosing double quotes.
std::string unquote(std::string_view text);
// The same as a view into `text`. Inline: every literal a command takes
// comes through here.
inline std::string_view unquoted(std::string_view text) {
    return isQuoted(text) ? text.substr(1, text.size() - 2) : text;
}
// Encloses the text in double quotes unless it already is.
std::string quote(std::string_view text);

}  // namespace nscr
