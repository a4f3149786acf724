/*
 * Gathers characters in a string and hands them to the target in one write once pieceBytes is
 * reached, on a flush and at destruction.
 */
#include "common/gathered_stream.h"

namespace common {

// The base is built before buffer_, so it starts with none; rdbuf then attaches it and clears the
// error state.
GatheredStream::GatheredStream(std::ostream& target) : std::ostream(nullptr), buffer_(target) { rdbuf(&buffer_); }

GatheredStream::~GatheredStream() { buffer_.handOn(); }

void GatheredStream::Buffer::handOn() {
    if (text_.empty()) return;
    target_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    target_.flush();
    text_.clear();
}

GatheredStream::Buffer::int_type GatheredStream::Buffer::overflow(int_type c) {
    // An end-of-file value carries no character, so nothing is stored and success is returned.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    text_ += traits_type::to_char_type(c);
    if (text_.size() >= pieceBytes) handOn();
    return c;
}

std::streamsize GatheredStream::Buffer::xsputn(const char* text, std::streamsize count) {
    text_.append(text, static_cast<std::size_t>(count));
    if (text_.size() >= pieceBytes) handOn();
    return count;
}

int GatheredStream::Buffer::sync() {
    handOn();
    return 0;
}

}  // namespace common
