#pragma once
// The character set the console is written in. Inside the program every text
// is UTF-8; the console receives it in the character set of the user's locale
// where that is UTF-8, and in Shift_JIS otherwise, as the program has always
// written it. Script and document files never depend on it.
#include <cstddef>
#include <string>
#include <string_view>

namespace sceneport {

enum class ConsoleEncoding { shiftJis, utf8 };

// The console encoding that a locale's character set name (as
// nl_langinfo(CODESET) gives it) calls for.
ConsoleEncoding consoleEncodingOf(std::string_view codeset);

// Program text (UTF-8) as the console shows it.
std::string consoleText(std::string_view utf8, ConsoleEncoding encoding);

// A script's bytes (Shift_JIS) as the console shows them.
std::string consoleScript(std::string_view shiftJis, ConsoleEncoding encoding);

// The length of the longest start of a text that ends between two of its
// characters, so that a long text is shown a piece at a time, each piece
// converted on its own: UTF-8 program text, and Shift_JIS script bytes.
std::size_t wholeUtf8Characters(std::string_view utf8);
std::size_t wholeShiftJisCharacters(std::string_view shiftJis);

}  // namespace sceneport
