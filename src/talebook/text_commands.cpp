#include "talebook/text_commands.h"

#include <utility>

namespace talebook {
namespace {

std::string_view paren(const Ruby& ruby, std::size_t index) {
    return index < ruby.parens.size() ? std::string_view(ruby.parens[index]) : std::string_view();
}

}  // namespace

void Text::writeLines(LineWriter& writer, unsigned indent) const {
    appendEscapedRun(writer.startIndentedLine(indent), text_);
}

void Blank::writeLines(LineWriter& writer, unsigned) const { writer.startLine(); }

std::shared_ptr<Ruby> Ruby::create(std::string base, std::string reading) {
    auto ruby = std::make_shared<Ruby>();
    ruby->base = std::move(base);
    ruby->reading = std::move(reading);
    ruby->parens = {"(", ")"};
    return ruby;
}

void Ruby::writeLines(LineWriter& writer, unsigned indent) const {
    std::string& line = writer.startIndentedLine(indent);
    line += "<ruby><rb>";
    appendEscapedRun(line, base);
    line += "</rb><rp>";
    appendEscapedRun(line, paren(*this, 0));
    line += "</rp><rt>";
    appendEscapedRun(line, reading);
    line += "</rt><rp>";
    appendEscapedRun(line, paren(*this, 1));
    line += "</rp></ruby>";
}

}  // namespace talebook
