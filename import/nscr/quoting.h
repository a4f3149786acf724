#pragma once
// The double quotes of script string literals, taken off wherever a literal
// is read and put on wherever one is written.
#include <string>
#include <string_view>

namespace nscr {

// Removes one pair of enclosing double quotes (text of at least 2 characters).
std::string unquote(std::string_view text);
// The same as a view into `text`.
std::string_view unquoted(std::string_view text);
// Encloses the text in double quotes unless it already is.
std::string quote(std::string_view text);

}  // namespace nscr
