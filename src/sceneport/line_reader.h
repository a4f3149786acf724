#pragma once
// The script's bytes as decoded lines, read a piece at a time.
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "import/nscr/charset.h"
#include "options.h"

namespace sceneport {

// The script's lines, decoded a piece at a time so that the decoded text of a
// large script is never held whole. Pieces end just after a line end (never
// between CR and LF), where no character of the code page can continue, so
// the pieces decode and split exactly as the whole text would.
class LineReader {
public:
    // `encoding`: the character set the script's bytes are decoded from.
    LineReader(std::string_view bytes, ScriptEncoding encoding) : rest_(bytes), encoding_(encoding) {}

    // The next line; false once the script is over. Here, to be inlined: it
    // is asked for every line, and mostly only hands out the next one.
    bool next(std::string_view& line) {
        while (index_ == lines_.size()) {
            if (rest_.empty()) return false;
            readPiece();
        }
        line = lines_[index_++];
        return true;
    }

private:
    static constexpr std::size_t pieceBytes = std::size_t{1} << 18;

    // Where the piece that starts at the front of rest_ ends: just past the
    // first line end from pieceBytes on.
    std::size_t pieceEnd() const;

    // The script ends at its first NUL byte. Each piece is searched for it
    // just before it is decoded, while its bytes are at hand anyway.
    void readPiece();

    std::string_view rest_;
    ScriptEncoding encoding_;
    nscr::CharsetConverter decoder_{nscr::CharsetConverter::Direction::fromShiftJis};
    // The decoded piece, written into storage that is never cleared: its
    // room is the most a piece can take, of which Japanese text writes half.
    std::unique_ptr<char[]> text_;
    std::size_t textRoom_ = 0;
    std::vector<std::string_view> lines_;
    std::size_t index_ = 0;
};

}  // namespace sceneport
