#include "sceneport/line_reader.h"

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
    // The room of a long piece is given back once the pieces are short
    // again, so that it is not held while the long line's commands are
    // written.
    if (text_.capacity() > 4 * pieceBytes && text_.capacity() / 4 > piece.size()) text_ = std::string();
    text_.clear();
    if (encoding_ == ScriptEncoding::utf8) nscr::appendWellFormedUtf8(text_, piece);
    else decoder_.append(text_, piece);
    splitInto(text_, lines_);
    index_ = 0;
}

}  // namespace sceneport
