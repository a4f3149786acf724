/*
 * Decides in one forward pass whether a text can stand as the content of an XML element. The loop
 * looks at the byte under a shared cursor and hands markup and references to a routine that moves
 * the cursor past what it accepts or reports failure; the first failure ends the walk. A start tag
 * puts its name on a stack and an end tag must match the top, so the text passes only if the stack
 * is empty at the end.
 */
#include "talebook/markup.h"

#include <string>
#include <vector>

#include "talebook/element.h"

namespace talebook {
namespace {

// XML's white space: space, TAB, LF, CR.
bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A colon is no name character, so "a:b" is read as "a" and the construct then fails at the colon.
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool isNameCharacter(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

// Walks the text once, keeping the names of the open elements.
class ContentChecker {
public:
    explicit ContentChecker(std::string_view text) : text_(text) {}

    bool check() {
        while (i_ < text_.size()) {
            const char c = text_[i_];
            bool fine = true;
            if (c == '<') {
                fine = markup();
            } else if (c == '&') {
                fine = reference();
            } else if (c == '>' && i_ >= 2 && text_[i_ - 1] == ']' && text_[i_ - 2] == ']') {
                fine = false;  // "]]>" in text
            } else {
                ++i_;
            }
            if (!fine) return false;
        }
        // Empty text passes; "<i>a" fails here because "i" is still open.
        return open_.empty();
    }

private:
    bool rest(std::string_view prefix) const { return text_.substr(i_).starts_with(prefix); }

    bool reference() {
        // A length of 0 leaves the cursor where it is, so callers must stop on false or they would
        // loop forever.
        const std::size_t length = referenceLength(text_.substr(i_));
        i_ += length;
        return length != 0;
    }

    std::string_view name() {
        const std::size_t start = i_;
        if (i_ == text_.size() || !isNameStart(text_[i_])) return {};
        while (i_ < text_.size() && isNameCharacter(text_[i_])) ++i_;
        return text_.substr(start, i_ - start);
    }

    bool skipSpaces() {
        const std::size_t start = i_;
        while (i_ < text_.size() && isXmlSpace(text_[i_])) ++i_;
        return i_ != start;
    }

    // Steps past `end`, which must follow; false when it never does.
    bool skipPast(std::string_view end) {
        const std::size_t found = text_.find(end, i_);
        if (found == std::string_view::npos) return false;
        i_ = found + end.size();
        return true;
    }

    bool markup() {
        if (rest("<!--")) {
            i_ += 4;
            // XML forbids "--" inside a comment, so the first one found has to be the closer:
            // "<!-- a -- b -->" fails at the inner pair.
            const std::size_t end = text_.find("--", i_);
            if (end == std::string_view::npos || !text_.substr(end).starts_with("-->")) return false;
            i_ = end + 3;
            return true;
        }
        if (rest("<![CDATA[")) {
            i_ += 9;
            return skipPast("]]>");
        }
        if (rest("<?")) {
            i_ += 2;
            const std::string_view target = name();
            // XML reserves the target "xml" in any letter case, and an XML declaration cannot
            // stand inside content.
            if (target.empty() || equalsIgnoringCase(target, "xml")) return false;
            if (rest("?>")) return skipPast("?>");
            if (!skipSpaces()) return false;
            return skipPast("?>");
        }
        if (rest("</")) {
            i_ += 2;
            const std::string_view closed = name();
            skipSpaces();
            // The empty-stack test must come before back(), which is undefined on an empty vector.
            if (closed.empty() || open_.empty() || open_.back() != closed || !rest(">")) return false;
            open_.pop_back();
            ++i_;
            return true;
        }
        ++i_;
        return startTag();
    }

    bool startTag() {
        const std::string_view element = name();
        if (element.empty()) return false;
        std::vector<std::string_view> attributes;
        for (;;) {
            const bool spaced = skipSpaces();
            if (rest("/>")) {
                i_ += 2;
                // An empty element is complete here and is not put on the stack, since no end tag
                // will follow.
                return true;
            }
            if (rest(">")) {
                ++i_;
                open_.push_back(element);
                return true;
            }
            const std::string_view attribute = name();
            // White space must stand before each attribute: a="1"b="2" fails at b. A prefixed
            // declaration such as xmlns:x is caught too, as its name is read as "xmlns".
            if (!spaced || attribute.empty() || equalsIgnoringCase(attribute, "xmlns")) return false;
            for (std::string_view seen : attributes)
                if (seen == attribute) return false;
            attributes.push_back(attribute);
            skipSpaces();
            if (!rest("=")) return false;
            ++i_;
            skipSpaces();
            if (!attributeValue()) return false;
        }
    }

    bool attributeValue() {
        if (i_ == text_.size() || (text_[i_] != '"' && text_[i_] != '\'')) return false;
        const char quote = text_[i_++];
        while (i_ < text_.size() && text_[i_] != quote) {
            // XML bars "<" from attribute values, while ">" and the other kind of quote may stand
            // there.
            if (text_[i_] == '<') return false;
            if (text_[i_] == '&') {
                if (!reference()) return false;
            } else {
                ++i_;
            }
        }
        if (i_ == text_.size()) return false;
        ++i_;
        return true;
    }

    std::string_view text_;
    std::size_t i_ = 0;
    // These names are views into the checked text, which must outlive the checker.
    std::vector<std::string_view> open_;
};

}  // namespace

bool isWellFormedContent(std::string_view text) { return ContentChecker(text).check(); }

}  // namespace talebook
