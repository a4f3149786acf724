#pragma once
// Conversion between the script code page (Shift_JIS as extended by code page
// 932) and the UTF-8 text that the rest of the program works in.
//
// Neither direction fails on bad input: an invalid byte sequence decodes to
// U+FFFD and a character the code page lacks encodes to "?". Both treat their
// input as zero-terminated (a NUL byte ends it), and pure ASCII passes through
// unchanged without calling the converter.
#include <string>
#include <string_view>

namespace nscr {

std::string fromShiftJis(std::string_view bytes);
std::string toShiftJis(std::string_view utf8);

}  // namespace nscr
