#pragma once
// The paragraph, the one command that holds other commands.
#include <string>
#include <string_view>
#include <vector>

#include "talebook/command.h"

namespace talebook {

// Paragraphs read from a document may nest arbitrarily deep: writing,
// visiting and destroying them walk the nesting without recursion.
class P final : public Command {
public:
    CommandList children;
    P() = default;
    ~P() override;
    std::string_view elementName() const override { return "p"; }
    void appendTo(Element& parent) const override;
    std::vector<std::string> toLines(unsigned indent) const override;
    void writeLines(LineWriter& writer, unsigned indent) const override;
    // Visits each child in order; a paragraph is never visited itself.
    void accept(ContentsVisitor& visitor) const override;
};

}  // namespace talebook
