/*
 * Packs text and ruby commands into one byte string and makes them again on demand. Each record is
 * a kind byte followed by length-prefixed parts: one part for a text or placeholder, two for a
 * ruby. Nothing separates the records, so reading must start at a record's first byte and take its
 * parts in the order they were written.
 */
#include "sceneport/compact_text.h"

#include <iterator>
#include <memory>

#include "talebook/commands.h"

namespace sceneport {
namespace {

std::string placeholder(std::string_view start, std::string_view index, std::string_view end) {
    std::string text;
    text.reserve(start.size() + index.size() + end.size());
    text += start;
    text += index;
    text += end;
    return text;
}

}  // namespace

bool CompactTextCommands::add(const talebook::Command& command) {
    if (const auto* textCommand = talebook::commandAs<talebook::Text>(command)) {
        const std::string_view text = textCommand->text();
        if (text.ends_with(placeholderEnd)) {
            for (std::size_t i = 0; i < std::size(placeholderStarts); ++i) {
                const std::string_view start = placeholderStarts[i];
                if (!text.starts_with(start) || text.size() < start.size() + placeholderEnd.size()) continue;
                // The kind carries the index into placeholderStarts, which reading subtracts
                // again: "#{sys:i12}" matches index 2 and is held as kind 4, length 2 and "12".
                bytes_ += static_cast<char>(firstVariable + i);
                appendPart(text.substr(start.size(), text.size() - start.size() - placeholderEnd.size()));
                return true;
            }
        }
        bytes_ += static_cast<char>(textKind);
        appendPart(text);
        return true;
    }
    if (const auto* ruby = talebook::commandAs<talebook::Ruby>(command)) {
        // Only base and reading are stored, so other parens would be lost; refusing before the
        // first append leaves the bytes unchanged.
        if (ruby->parens.size() != 2 || ruby->parens[0] != "(" || ruby->parens[1] != ")") return false;
        bytes_ += static_cast<char>(rubyKind);
        appendPart(ruby->base);
        appendPart(ruby->reading);
        return true;
    }
    return false;
}

talebook::CommandPtr CompactTextCommands::next(CommandPool& pool, std::size_t& at) const {
    const auto kind = static_cast<unsigned char>(bytes_[at++]);
    const std::string_view first = readPart(at);
    if (kind == textKind) return makeText(pool, first);
    if (kind >= firstVariable) {
        return makeText(pool, placeholder(placeholderStarts[kind - firstVariable], first, placeholderEnd));
    }
    // Only a ruby has a second part; reading one for the other kinds would eat into the next
    // record.
    const std::string_view reading = readPart(at);
    return makeRuby(pool, first, reading);
}

// Lengths take seven bits a byte, the last byte's top bit clear: one byte up
// to 127.
void CompactTextCommands::appendLength(std::size_t length) {
    // Low bits go first: 300 becomes 0xAC 0x02, read back as 44 + (2 << 7).
    while (length >= 0x80) {
        bytes_ += static_cast<char>(0x80 | (length & 0x7F));
        length >>= 7;
    }
    bytes_ += static_cast<char>(length);
}

std::size_t CompactTextCommands::readLength(std::size_t& at) const {
    std::size_t length = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes_[at++]);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return length;
    }
}

void CompactTextCommands::appendPart(std::string_view part) {
    appendLength(part.size());
    bytes_ += part;
}

std::string_view CompactTextCommands::readPart(std::size_t& at) const {
    const std::size_t length = readLength(at);
    // The view points into bytes_, so it holds only until the next add or clear.
    const std::string_view part = std::string_view(bytes_).substr(at, length);
    at += length;
    return part;
}

}  // namespace sceneport
