#pragma once
// Cutting a document text into items: text, skipped markup (comments, CDATA,
// declarations, processing instructions), start, end and empty tags.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "talebook/command.h"

namespace talebook {

// TAB, LF, VT, FF, CR and space. Inline, and a look in a table: the scanning
// asks it of every byte of a tag.
inline constexpr std::array<bool, 256> spaceBytes = [] {
    std::array<bool, 256> spaces{};
    for (const char c : std::string_view("\t\n\v\f\r ")) spaces[static_cast<unsigned char>(c)] = true;
    return spaces;
}();

constexpr bool isSpace(char c) { return spaceBytes[static_cast<unsigned char>(c)]; }

// The offset of the first c at or after pos, or npos. The spans searched here
// are mostly a few bytes long (indentation between elements, attribute
// values), where a test of eight bytes at a time beats the library search;
// long ones go to it.
std::size_t findByte(std::string_view text, std::size_t pos, char c);

enum class ItemKind { endOfText, text, skipped, startTag, endTag, emptyTag };

struct Item {
    ItemKind kind = ItemKind::endOfText;
    std::size_t begin = 0;  // offset of the item's first byte
    std::size_t end = 0;    // offset just past the item
    Tag tag;                // for the three tag kinds
};

// Throws ReadError: the problem, the byte offset `begin` and the text from
// there up to `readTo`, cut to a few dozen bytes.
[[noreturn]] void fail(std::string_view problem, std::string_view text, std::size_t begin,
                       std::size_t readTo);

// Cuts the document text into items, one per call.
class Scanner {
public:
    // Cuts from `start`: the offset of a tag met before, to read it again.
    explicit Scanner(std::string_view text, std::size_t start = 0) : text_(text), pos_(start) {}

    void next(Item& item);

    // The name of the tag that starts at `at` (its "<").
    std::string_view tagName(std::size_t at) const {
        return text_.substr(at + 1, scanName(at + 1, false) - at - 1);
    }

    std::string_view text() const { return text_; }

private:
    bool startsWith(std::string_view prefix) const;
    void skipPast(std::string_view closer, std::size_t openerSize, std::string_view problem,
                  Item& item);
    [[noreturn]] void failTag(std::string_view problem, std::size_t at) const;
    std::size_t skipSpace(std::size_t i) const;
    // Offset of the first character at or after i that is white space, "/",
    // ">" or (when it stops names) "=".
    std::size_t scanName(std::size_t i, bool stopAtEquals) const;
    void needMore(std::size_t i) const;
    void readTag(Item& item);
    // Reads name, "=" and double-quoted value from i; returns the offset past
    // the white space that follows.
    std::size_t readAttribute(std::size_t i, Attributes& attributes);

    std::string_view text_;
    std::size_t pos_ = 0;
    // The decoded form of a value that holds references, kept for its
    // storage from one such value to the next.
    std::string decoded_;
};

}  // namespace talebook
