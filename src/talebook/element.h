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
#include <cstring>
#include <string>
#include <string_view>

#include "talebook/attributes.h"
#include "talebook/document_text.h"
#include "talebook/put_bytes.h"

namespace talebook {

// A text node: "&", double quote, "'", "<" and ">" as entity references.
void appendEscapedText(std::string& out, std::string_view text);
void appendEscapedText(DocumentText& out, std::string_view text);

// The text of a run of message text (Text, Ruby): "&", "<" and ">" as entity
// references; quotes stay as they are, which XML allows in text.
void appendEscapedRun(DocumentText& out, std::string_view text);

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
void appendCommandAttributes(DocumentText& out, const Attributes& attributes);
void appendAttribute(std::string& out, std::string_view name, std::string_view value);

// Writing at a pointer. A command's line is mostly short pieces, written at
// a pointer into room made in the document's text for a bound of the line's
// bytes. A line whose bound passes this many bytes (a long text, mostly) is
// appended piece by piece instead, so that a text is never given room for
// several times its size.
inline constexpr std::size_t mostLineBytes = 2048;

// The most bytes a text takes escaped in any form: a byte may become a
// reference of six.
constexpr std::size_t mostEscapedBytes(std::size_t size) { return 6 * size; }

// The line's start, then its text, written at once.
inline void appendWholeLine(DocumentText& out, std::string_view lineStart, std::string_view text) {
    out.endAt(putBytes(putBytes(out.room(lineStart.size() + text.size()), lineStart), text));
}

// The forms of appendEscapedText and appendEscapedRun at `at`, into room for
// mostEscapedBytes(text.size()); they return the end.
char* putEscapedText(char* at, std::string_view text);
char* putEscapedRun(char* at, std::string_view text);

// A bound of the bytes appendCommandAttributes writes: for each name,
// " name=\"" (at most sixteen bytes for a listed one, as written at a
// pointer) and the closing quote around the escaped value. The bound counts
// every listed name, present or not, which is a constant: counting those
// present would cost more than the room it saves. Values that need no
// escaping are copied a block at a time, whose last may write past the
// value's end by up to mostBlockOverrunBytes, which the bound holds too.
inline constexpr std::size_t mostListedFramingBytes = 17;
inline constexpr std::size_t mostBlockOverrunBytes = 16;
std::size_t mostOtherAttributeBytes(const common::OrderedMap& others);
inline std::size_t mostCommandAttributeBytes(const Attributes& attributes) {
    const std::size_t listed = listedAttributeNames.size() * mostListedFramingBytes + mostBlockOverrunBytes +
                               mostEscapedBytes(attributes.listedValues().size());
    const common::OrderedMap* others = attributes.others();
    return others ? listed + mostOtherAttributeBytes(*others) : listed;
}

// The form of appendCommandAttributes at `at`, into room for
// mostCommandAttributeBytes(attributes); returns the end.
char* putCommandAttributes(char* at, const Attributes& attributes);

// appendElementWithText for a line whose bound passes mostLineBytes: the
// pieces appended one by one.
void appendLongElementWithText(DocumentText& out, std::string_view lineStart, std::string_view name,
                               const Attributes* attributes, std::string_view text);

// A command's element on its line: the line's start (the end of the line
// before and the indentation, or nothing), "<name" and the attributes (when
// given), then " />", or ">", the text escaped as a text node and the end
// tag. Inline, where the element's name is known and whether it has
// attributes: its copies are then of a known size, and the tests for what
// it has fold.
inline void appendElementWithText(DocumentText& out, std::string_view lineStart, std::string_view name,
                                  const Attributes* attributes, std::string_view text) {
    // "<" and " />", or ">", "</" and ">" around the text.
    const std::size_t most = lineStart.size() + 2 * name.size() + 5 +
                             (attributes ? mostCommandAttributeBytes(*attributes) : 0) + mostEscapedBytes(text.size());
    if (most > mostLineBytes) {
        appendLongElementWithText(out, lineStart, name, attributes, text);
        return;
    }
    char* at = putBytes(out.room(most), lineStart);
    *at++ = '<';
    at = putBytes(at, name);
    if (attributes) at = putCommandAttributes(at, *attributes);
    if (text.empty()) {
        at = putBytes(at, " />");
    } else {
        *at++ = '>';
        at = putBytes(putEscapedText(at, text), "</");
        at = putBytes(at, name);
        *at++ = '>';
    }
    out.endAt(at);
}

// appendElementWithText for an element of attributes and no text, the most
// written, without the tests for the text and for attributes not given.
inline void appendAttributeElement(DocumentText& out, std::string_view lineStart, std::string_view name,
                                   const Attributes& attributes) {
    const std::size_t most = lineStart.size() + name.size() + 4 + mostCommandAttributeBytes(attributes);
    if (most > mostLineBytes) {
        appendLongElementWithText(out, lineStart, name, &attributes, {});
        return;
    }
    char* at = putBytes(out.room(most), lineStart);
    *at++ = '<';
    at = putCommandAttributes(putBytes(at, name), attributes);
    out.endAt(putBytes(at, " />"));
}

}  // namespace talebook
