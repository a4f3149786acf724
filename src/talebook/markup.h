#pragma once
// Whether a text is well-formed XML element content, for the caption and the
// headings, which may carry markup of their own ("<i>...</i>").
#include <string_view>

namespace talebook {

// True when the text, put between a start tag and its end tag, leaves the
// element well-formed: every "&" starts a predefined entity reference or a
// character reference to a character XML allows, every "<" starts a comment,
// a CDATA section, a processing instruction or a tag, start and end tags
// pair up, and no "]]>" stands in text. Names are held to ASCII letters,
// digits, "_", "-" and "." without a namespace prefix, and no attribute
// declares a namespace, so that the element's meaning stays the page's own.
// The text holds only characters XML allows (see allowedCharacters).
bool isWellFormedContent(std::string_view text);

}  // namespace talebook
