#pragma once
// The paragraph, the one command that holds other commands, and the walk
// through its nesting that writing, visiting and destroying it share.
#include <cstddef>
#include <optional>
#include <vector>

#include "talebook/command.h"

namespace talebook {

// Paragraphs read from a document may nest arbitrarily deep: writing,
// visiting and destroying them go through ParagraphWalk, without recursion.
class P final : public CommandOf<P, "p", Command> {
public:
    CommandList children;
    P() = default;
    ~P() override;
    void writeLines(LineWriter& writer, unsigned indent) const override;
    // Visits each command inside in order; a paragraph is never visited itself.
    void accept(ContentsVisitor& visitor) const override;
};

// Walks a paragraph and every paragraph nested in it in document order, on
// an explicit stack of the paragraphs still open: a paragraph gives an enter
// step, the steps of its children, and an exit step; any other command gives
// one step. The paragraphs must not change during the walk, except those
// whose exit step has been given.
class ParagraphWalk {
public:
    enum class Event { enter, exit, command };
    struct Step {
        Event event;
        // The paragraph entered or left, or the command.
        const Command* command;
        // The list entry that holds it; null for the paragraph walked.
        const CommandPtr* owner;
        // How many paragraphs are around it: 0 for the paragraph walked.
        std::size_t depth;
    };

    explicit ParagraphWalk(const P& paragraph);
    // The next step, or nothing once the walked paragraph has been left.
    std::optional<Step> next();
    // Right after an enter step: that paragraph's children are passed over,
    // and its exit step comes next.
    void skipChildren();

private:
    struct Open {
        const P* paragraph;
        const CommandPtr* owner;
        std::size_t next;
    };
    const P* root_;
    std::vector<Open> open_;
};

}  // namespace talebook
