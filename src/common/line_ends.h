#pragma once
// Where the lines of a text end, as both formats count them: at LF, and at a
// CR not followed by LF, so that CR LF, LF and a lone CR each end one line.
#include <cstddef>
#include <string_view>

namespace common {

// The line ends among text[from, to). A CR at to - 1 whose LF lies at `to`
// is the LF's, and so not counted here.
std::size_t countLineEnds(std::string_view text, std::size_t from, std::size_t to);

// The line ends in the whole text.
std::size_t countLineEnds(std::string_view text);

}  // namespace common
