#include "talebook/text_commands.h"

#include <iterator>
#include <utility>

namespace talebook {
namespace {

std::string_view paren(const Ruby& ruby, std::size_t index) {
    return index < ruby.parens.size() ? std::string_view(ruby.parens[index]) : std::string_view();
}

}  // namespace

void Text::appendLine(std::string& out, std::string_view lineStart) const {
    // A text is one run: written through the string, it is found and copied
    // at once, where the copy through a buffer would copy it twice.
    if (!lineStart.empty()) out += lineStart;  // a glued text has none
    appendEscapedRun(out, text_);
}

void Blank::writeLines(LineWriter& writer, unsigned) const { writer.startLine(); }

std::shared_ptr<Ruby> Ruby::create(std::string base, std::string reading) {
    auto ruby = std::make_shared<Ruby>();
    ruby->base = std::move(base);
    ruby->reading = std::move(reading);
    ruby->parens = {"(", ")"};
    return ruby;
}

void Ruby::appendLine(std::string& out, std::string_view lineStart) const {
    static constexpr std::string_view tags[] = {"<ruby><rb>", "</rb><rp>", "</rp><rt>", "</rt><rp>", "</rp></ruby>"};
    const std::string_view parts[] = {base, paren(*this, 0), reading, paren(*this, 1)};
    std::size_t most = lineStart.size();
    for (const std::string_view tag : tags) most += tag.size();
    for (const std::string_view part : parts) most += mostEscapedBytes(part.size());
    if (most <= mostLineBytes) {
        LineBuffer line;
        char* at = putBytes(line.bytes, lineStart);
        for (std::size_t i = 0; i < std::size(parts); ++i) {
            at = putBytes(at, tags[i]);
            at = putEscapedRun(at, parts[i]);
        }
        line.appendTo(out, putBytes(at, tags[std::size(parts)]));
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
