#pragma once
// How the script and the document say the same things. Both directions of the
// conversion read them from here, so that a correspondence changes in one
// place.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talebook {

// Script number variables from this index on are the document's "sys"
// variables, kept across saves; those below it are its "save" variables.
inline constexpr std::int32_t firstSystemVariable = 200;

// The picture layers the script names "l", "c", "r" (left, centre, right) are
// the layers "0", "1", "2" of the document.
inline constexpr std::array<std::string_view, 3> layerLetters{"l", "c", "r"};

// The layer of a script letter; nothing for any other word.
std::optional<std::size_t> layerOfLetter(std::string_view letter);

// Picture position codes 1 to 9 are three rows of left, centre and right.
// The underline value (the row the text window stands on, given by the
// script's "underline" or the command line's word) chooses the row of the
// pictures: the last row whose underline it reaches, the first below them all.
struct UnderlineRow {
    std::string_view word;       // as the command line names it
    std::int32_t underline;      // the value the word stands for
    std::int32_t firstPosition;  // the position code of the left picture
};
inline constexpr std::array<UnderlineRow, 3> underlineRows{{
    {"top", 480, 1},
    {"middle", 600, 4},
    {"bottom", 720, 7},
}};

const UnderlineRow& underlineRow(std::int32_t underline);

// Script times are whole milliseconds, document times decimal seconds.

// Milliseconds as text -> seconds as text ("500" -> "0.5", "1000" -> "1");
// throws std::runtime_error when the text is not a 32-bit decimal integer.
std::string secondsText(std::string_view milliseconds);

// Seconds as decimal text -> whole milliseconds, cut toward zero; throws
// std::runtime_error when the text is not a number of seconds or the result
// leaves the 32-bit range.
int millisecondsOf(std::string_view seconds);

}  // namespace talebook
