/*
 * Writes text and ruby commands as lines, by one of two routes chosen from a worst-case size. A
 * line whose bound fits mostLineBytes goes through a raw pointer into room taken once, and endAt
 * gets the pointer past the last byte; a longer one is appended piece by piece. Both routes must
 * write the same pieces in the same order.
 */
#include "talebook/text_commands.h"

#include <iterator>
#include <utility>

namespace talebook {
namespace {

// The view borrows from ruby.parens, so it lasts only while that vector is unchanged.
std::string_view paren(const Ruby& ruby, std::size_t index) {
    return index < ruby.parens.size() ? std::string_view(ruby.parens[index]) : std::string_view();
}

}  // namespace

void Text::appendLine(DocumentText& out, std::string_view lineStart) const {
    const std::size_t most = lineStart.size() + mostEscapedBytes(text_.size());
    if (most <= mostLineBytes) {
        out.endAt(putEscapedRun(putBytes(out.room(most), lineStart), text_));
        return;
    }
    out += lineStart;
    appendEscapedRun(out, text_);
}

// A line of nothing, not even the indentation.
void Blank::writeLines(LineWriter& writer, unsigned) const { writer.writeText({}, 0); }

std::shared_ptr<Ruby> Ruby::create(std::string base, std::string reading) {
    auto ruby = std::make_shared<Ruby>();
    ruby->base = std::move(base);
    ruby->reading = std::move(reading);
    ruby->parens = {"(", ")"};
    return ruby;
}

void Ruby::appendLine(DocumentText& out, std::string_view lineStart) const {
    // One more tag than parts: tags[i] precedes parts[i], and the last closes the element.
    static constexpr std::string_view tags[] = {"<ruby><rb>", "</rb><rp>", "</rp><rt>", "</rt><rp>", "</rp></ruby>"};
    const std::string_view parts[] = {base, paren(*this, 0), reading, paren(*this, 1)};
    std::size_t most = lineStart.size();
    // Tags go out unescaped, so they count at their own size, 49 bytes together.
    for (const std::string_view tag : tags) most += tag.size();
    for (const std::string_view part : parts) most += mostEscapedBytes(part.size());
    if (most <= mostLineBytes) {
        char* at = putBytes(out.room(most), lineStart);
        for (std::size_t i = 0; i < std::size(parts); ++i) {
            at = putBytes(at, tags[i]);
            at = putEscapedRun(at, parts[i]);
        }
        out.endAt(putBytes(at, tags[std::size(parts)]));
        return;
    }
    out += lineStart;
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        out += tags[i];
        appendEscapedRun(out, parts[i]);
    }
    out += tags[std::size(parts)];
}

}  // namespace talebook
