#pragma once
// The code-page tables behind CharsetConverter: the system converter's
// results, learnt from it character by character, through which a converter
// that has converted a long text converts the rest several times faster.
#include <iconv.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "import/nscr/charset.h"

namespace nscr {

// What stands for input that cannot be converted, in the tables as from the
// system converter: a byte that decodes to nothing, a character the code page
// lacks. The latter is the full-width question mark: a half-width "?" in a
// script's text is the start of an array to the engine, which stops there.
inline constexpr std::string_view replacementChar = "\xEF\xBF\xBD";  // U+FFFD
inline constexpr std::string_view defaultChar = "\x81\x48";           // U+FF1F

// The system converter's results, learnt character by character as they are
// first met, since a text uses few of the code page's characters. `append`
// converts the longest start of the text that the table covers and returns
// its length; the system converter takes the rest, and gives the same bytes
// for the rest as for the whole.
class CharsetConverter::Table {
public:
    virtual ~Table() = default;
    virtual std::size_t append(std::string& out, std::string_view text) = 0;
    // The same, written at `out`, which has room for
    // CharsetConverter::roomFor(text.size()) bytes, and `out` moved past
    // what it wrote. The decoding table writes there directly; by default
    // the text goes through a string.
    virtual std::size_t appendAt(char*& out, std::string_view text);
    // How many characters the code page lacks this table has encoded, each
    // as the default character.
    std::size_t defaulted() const { return defaulted_; }

protected:
    std::size_t defaulted_ = 0;
};

// A table for one direction that learns from the system converter `cd` (kept
// open by its owner); null when that converter does not behave as the table
// assumes, and the system converter then does all the work.
std::unique_ptr<CharsetConverter::Table> learnTable(CharsetConverter::Direction direction, iconv_t cd);

}  // namespace nscr
