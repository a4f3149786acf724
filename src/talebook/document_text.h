#pragma once
// The text of a document as its writer writes it. A command's line is mostly
// short pieces: appended to a string one by one, each would check the
// string's room and move its end, and written into a buffer first, the line
// would be copied once more. Here room is made for the whole line at once,
// its pieces are written at a pointer into the text's own storage, and the
// text then ends where they end.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace talebook {

class DocumentText {
public:
    DocumentText() = default;
    DocumentText(const DocumentText&) = delete;
    DocumentText& operator=(const DocumentText&) = delete;

    std::string_view view() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](std::size_t at) const { return bytes_[at]; }

    // Empties the text; its storage stays, to be written again.
    void clear() { size_ = 0; }
    // Storage for `bytes` bytes in all, made at once.
    void reserve(std::size_t bytes) {
        if (bytes > capacity_) grow(bytes - size_);
    }

    // Where the next `bytes` bytes are written, room made for them. They
    // are the text's once endAt is given their end; until then the text is
    // as it was.
    char* room(std::size_t bytes) {
        if (bytes > capacity_ - size_) grow(bytes);
        return bytes_.get() + size_;
    }
    // The text ends at `end`, in the room last made.
    void endAt(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.get()); }

    void append(std::string_view bytes) {
        if (bytes.empty()) return;
        std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    DocumentText& operator+=(std::string_view bytes) {
        append(bytes);
        return *this;
    }
    DocumentText& operator+=(char c) {
        *room(1) = c;
        ++size_;
        return *this;
    }
    // Removes `count` bytes from `from` on.
    void erase(std::size_t from, std::size_t count);

private:
    // Storage for `bytes` more than the text holds, at least twice what it
    // had, so that a text written a line at a time is moved seldom.
    void grow(std::size_t bytes);

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace talebook
