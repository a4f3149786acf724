#pragma once
// How every error and warning the program prints is worded: the place it is
// about, where it names one, then the kind of report, then what happened:
// "03.txt:12: error: ...", "warning: ...". One form for all of them, so that
// a reader, or an editor that jumps to "file:line:", finds each alike.
#include <string>
#include <string_view>

namespace common {

// "where: error: text", or "error: text" for an empty `where`; no line end.
std::string errorReport(std::string_view where, std::string_view text);

// "where: warning: text", or "warning: text" for an empty `where`; no line end.
std::string warningReport(std::string_view where, std::string_view text);

}  // namespace common
