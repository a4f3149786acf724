#pragma once
// Short pieces of bytes written at a pointer: a line's pieces, an attribute's
// value. They are mostly a few bytes long, for which the library's copy is a
// call that costs more than the copy.
#include <cstddef>
#include <cstring>
#include <string_view>

namespace talebook {

// Copies `size` bytes, `piece` <= size <= 2 * piece, as two copies of `piece`
// bytes from its start and its end, which overlap where it is shorter.
template <std::size_t piece>
inline void putTwoPieces(char* at, const char* from, std::size_t size) {
    char head[piece];
    char tail[piece];
    std::memcpy(head, from, piece);
    std::memcpy(tail, from + size - piece, piece);
    std::memcpy(at, head, piece);
    std::memcpy(at + size - piece, tail, piece);
}

// The bytes, at `at`; returns the end. The pieces of a line are mostly a
// few bytes long, for which the library's copy is a call that costs more
// than the copy: up to sixteen bytes are copied inline, as two copies of a
// fixed size that overlap (or three single bytes) and cover them.
inline char* putBytes(char* at, std::string_view bytes) {
    const char* from = bytes.data();
    const std::size_t size = bytes.size();
    if (size >= 8 && size <= 16) {
        putTwoPieces<8>(at, from, size);
    } else if (size >= 4 && size < 8) {
        putTwoPieces<4>(at, from, size);
    } else if (size > 0 && size < 4) {
        const char first = from[0];
        const char middle = from[size / 2];
        const char last = from[size - 1];
        at[0] = first;
        at[size / 2] = middle;
        at[size - 1] = last;
    } else if (size > 16) {
        std::memcpy(at, from, size);
    }
    return at + size;
}

}  // namespace talebook
