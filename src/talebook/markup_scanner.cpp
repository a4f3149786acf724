#include "talebook/markup_scanner.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/byte_runs.h"
#include "talebook/document.h"
#include "talebook/element.h"

namespace talebook {
namespace {

// Tag texts quoted in error messages are cut to this many bytes.
constexpr std::size_t excerptLimit = 80;

// The bytes that end a name: white space, "/", ">" and, where it stops
// names, "=". A table, since the scanning asks it of every byte of a name.
using ByteSet = std::array<bool, 256>;

constexpr ByteSet nameStops(bool stopAtEquals) {
    ByteSet stops{};
    for (int c = 0; c < 256; ++c) stops[static_cast<std::size_t>(c)] = isSpace(static_cast<char>(c));
    stops['/'] = true;
    stops['>'] = true;
    stops['='] = stopAtEquals;
    return stops;
}

constexpr ByteSet elementNameStops = nameStops(false);
constexpr ByteSet attributeNameStops = nameStops(true);

// The bytes where the first look at an attribute value stops: its closing
// double quote, or the "&" of a reference to decode.
constexpr ByteSet valueStops = [] {
    ByteSet stops{};
    stops['"'] = true;
    stops['&'] = true;
    return stops;
}();

}  // namespace

std::size_t findByte(std::string_view text, std::size_t pos, char c) {
    const std::size_t quick = std::min(text.size(), pos + 16);
    const std::size_t found = common::findByteBefore(text, pos, quick, c);
    if (found < quick) return found;
    return quick < text.size() ? text.find(c, quick) : std::string_view::npos;
}

[[noreturn]] void fail(std::string_view problem, std::string_view text, std::size_t begin,
                       std::size_t readTo) {
    std::string_view excerpt = text.substr(begin, readTo - begin);
    bool cut = excerpt.size() > excerptLimit;
    if (cut) {
        std::size_t size = excerptLimit;
        // Do not split a UTF-8 sequence.
        while (size > 0 && (static_cast<unsigned char>(excerpt[size]) & 0xC0) == 0x80) --size;
        excerpt = excerpt.substr(0, size);
    }
    std::string message(problem);
    message += " at byte offset ";
    message += std::to_string(begin);
    message += ": ";
    message += excerpt;
    if (cut) message += "...";
    throw ReadError(message);
}

void Scanner::next(Item& item) {
    item.begin = pos_;
    if (pos_ >= text_.size()) {
        item.kind = ItemKind::endOfText;
        item.end = pos_;
        return;
    }
    if (text_[pos_] != '<') {
        item.kind = ItemKind::text;
        std::size_t end = findByte(text_, pos_, '<');
        pos_ = end == std::string_view::npos ? text_.size() : end;
    } else if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '!') {
        // Markup that is skipped starts with "<!" or "<?"; tags are told
        // apart by that one byte before any longer comparison.
        if (startsWith("<!--")) skipPast("-->", 4, "comment never closed", item);
        else if (startsWith("<![CDATA[")) skipPast("]]>", 9, "CDATA section never closed", item);
        else skipPast(">", 2, "declaration never closed", item);
    } else if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '?') {
        skipPast("?>", 2, "processing instruction never closed", item);
    } else {
        readTag(item);
    }
    item.end = pos_;
}

bool Scanner::startsWith(std::string_view prefix) const {
    return text_.substr(pos_, prefix.size()) == prefix;
}

void Scanner::skipPast(std::string_view closer, std::size_t openerSize, std::string_view problem,
              Item& item) {
    std::size_t found = text_.find(closer, pos_ + openerSize);
    if (found == std::string_view::npos) fail(problem, text_, pos_, text_.size());
    item.kind = ItemKind::skipped;
    pos_ = found + closer.size();
}

void Scanner::failTag(std::string_view problem, std::size_t at) const {
    fail(problem, text_, pos_, at < text_.size() ? at + 1 : text_.size());
}

std::size_t Scanner::skipSpace(std::size_t i) const {
    while (i < text_.size() && isSpace(text_[i])) ++i;
    return i;
}

std::size_t Scanner::scanName(std::size_t i, bool stopAtEquals) const {
    const ByteSet& stops = stopAtEquals ? attributeNameStops : elementNameStops;
    while (i < text_.size() && !stops[static_cast<unsigned char>(text_[i])]) ++i;
    return i;
}

void Scanner::needMore(std::size_t i) const {
    if (i >= text_.size()) fail("tag not closed by \">\"", text_, pos_, text_.size());
}

void Scanner::readTag(Item& item) {
    std::size_t i = pos_ + 1;
    bool isEnd = i < text_.size() && text_[i] == '/';
    if (isEnd) ++i;
    std::size_t nameEnd = scanName(i, false);
    if (nameEnd == i) {
        needMore(i);
        failTag("tag without element name", i);
    }
    item.tag.name = text_.substr(i, nameEnd - i);
    item.tag.attributes.clear();
    i = skipSpace(nameEnd);
    for (;;) {
        needMore(i);
        if (text_[i] == '>') {
            item.kind = isEnd ? ItemKind::endTag : ItemKind::startTag;
            break;
        }
        if (text_[i] == '/') {
            if (isEnd) failTag("\"/\" in an end tag", i);
            ++i;
            needMore(i);
            if (text_[i] != '>') failTag("\"/\" not followed by \">\"", i);
            item.kind = ItemKind::emptyTag;
            break;
        }
        i = readAttribute(i, item.tag.attributes);
    }
    pos_ = i + 1;
}

std::size_t Scanner::readAttribute(std::size_t i, Attributes& attributes) {
    std::size_t nameEnd = scanName(i, true);
    if (nameEnd == i) failTag("attribute without name", i);
    std::string_view name = text_.substr(i, nameEnd - i);
    i = skipSpace(nameEnd);
    needMore(i);
    if (text_[i] != '=') failTag("attribute without \"=\"", i);
    i = skipSpace(i + 1);
    needMore(i);
    if (text_[i] != '"') failTag("attribute value not in double quotes", i);
    // Most values are short and hold no reference: one pass finds their end
    // and shows that they are their own decoding.
    std::size_t close = i + 1;
    while (close < text_.size() && !valueStops[static_cast<unsigned char>(text_[close])]) ++close;
    const bool hasReference = close < text_.size() && text_[close] == '&';
    if (hasReference) close = findByte(text_, close, '"');
    needMore(close);
    const std::string_view written = text_.substr(i + 1, close - i - 1);
    // A name given twice keeps its last value: setting it again replaces it.
    if (hasReference) {
        decoded_.clear();
        appendDecodedValue(decoded_, written);
        attributes.set(name, decoded_);
    } else {
        attributes.set(name, written);
    }
    return skipSpace(close + 1);
}

}  // namespace talebook
