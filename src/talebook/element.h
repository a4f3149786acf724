#pragma once
// The text forms of a Talebook page's markup: escaped text and attribute
// values, decoded attribute values (for reading) and the fixed attribute
// order of command elements.
//
// The document model holds plain text; these writers are the one place where
// it is escaped. Every form they write is well-formed XML: a character that XML 1.0
// does not allow (the C0 controls other than TAB, LF and CR, U+FFFE, U+FFFF)
// is written as U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

#include "talebook/attributes.h"

namespace talebook {

// A text node: "&", double quote, "'", "<" and ">" as entity references.
void appendEscapedText(std::string& out, std::string_view text);

// The text of a run of message text (Text, Ruby): "&", "<" and ">" as entity
// references; quotes stay as they are, which XML allows in text.
void appendEscapedRun(std::string& out, std::string_view text);

// The text with only the characters XML does not allow replaced (U+FFFD).
std::string allowedCharacters(std::string_view text);

// Resolves "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" and character references
// to characters XML allows; any other "&" stays as written.
std::string decodeValue(std::string_view value);
// The length of the reference at the start of `ref` that decodeValue
// resolves ("&amp;", "&#65;", ...), or 0 when none starts there.
std::size_t referenceLength(std::string_view ref);
void appendDecodedValue(std::string& out, std::string_view value);

// Appends " name=\"value\"" for each attribute: command elements in the fixed
// order of names (title, loop, src, text, time, calc, maxlength, cond,
// tate_pos, autoplay, yoko_pos, href, name, id, album, placeholder), then any
// other names in insertion order. Values are plain text, written with "&",
// "<", ">" and double quote as entity references; reading decodes them, so a
// value reads back as it was held.
void appendCommandAttributes(std::string& out, const Attributes& attributes);
void appendAttribute(std::string& out, std::string_view name, std::string_view value);

}  // namespace talebook
