#include "sceneport/line_reader.h"

#include <algorithm>
#include <cstring>

#include "sceneport/line_splitting.h"

namespace sceneport {

std::size_t LineReader::pieceEnd() const {
    std::size_t i = pieceBytes;
    while (i < rest_.size() && rest_[i] != '\r' && rest_[i] != '\n') ++i;
    if (i >= rest_.size()) return rest_.size();
    const bool crLf = rest_[i] == '\r' && i + 1 < rest_.size() && rest_[i + 1] == '\n';
    return i + (crLf ? 2 : 1);
}

void LineReader::readPiece() {
    std::string_view piece = rest_.substr(0, pieceEnd());
    rest_.remove_prefix(piece.size());
    if (const void* nul = std::memchr(piece.data(), '\0', piece.size())) {
        piece = piece.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data()));
        rest_ = {};
    }
    // Room is made for a piece a little longer than most, so that it serves
    // the next pieces too; a long piece's is given back once the pieces are
    // short again, so that it is not held while the long line's commands
    // are written.
    const std::size_t room = nscr::CharsetConverter::roomFor(piece.size());
    const bool longRoom = textRoom_ > nscr::CharsetConverter::roomFor(4 * pieceBytes) && textRoom_ / 4 > room;
    if (room > textRoom_ || longRoom) {
        textRoom_ = nscr::CharsetConverter::roomFor(std::max(piece.size(), pieceBytes) + pieceBytes / 4);
        text_.reset();
        text_ = std::make_unique_for_overwrite<char[]>(textRoom_);
    }
    const std::size_t decoded = encoding_ == ScriptEncoding::utf8 ? nscr::writeWellFormedUtf8(text_.get(), piece)
                                                                  : decoder_.appendAt(text_.get(), piece);
    splitInto(std::string_view(text_.get(), decoded), lines_);
    index_ = 0;
}

}  // namespace sceneport
