#include "talebook/paragraph.h"

#include <typeinfo>
#include <utility>

#include "talebook/command_forms.h"

namespace talebook {
namespace {

// The indent of a command inside `depth` paragraphs around one at `indent`.
// The child indent stops changing at its cap, so the loop ends there.
unsigned nestedIndent(unsigned indent, std::size_t depth) {
    for (; depth > 0; --depth) {
        const unsigned inner = childIndent(indent);
        if (inner == indent) break;
        indent = inner;
    }
    return indent;
}

bool isParagraph(const CommandPtr& command) {
    if (!command) return false;
    const Command& held = *command;
    return typeid(held) == typeid(P);
}

}  // namespace

ParagraphWalk::ParagraphWalk(const P& paragraph) : root_(&paragraph) {}

std::optional<ParagraphWalk::Step> ParagraphWalk::next() {
    if (root_) {
        open_.push_back({root_, nullptr, 0});
        return Step{Event::enter, std::exchange(root_, nullptr), nullptr, 0};
    }
    if (open_.empty()) return std::nullopt;
    Open& top = open_.back();
    if (top.next == top.paragraph->children.size()) {
        const Open left = top;
        open_.pop_back();
        return Step{Event::exit, left.paragraph, left.owner, open_.size()};
    }
    const CommandPtr& child = top.paragraph->children[top.next++];
    const std::size_t depth = open_.size();
    if (!isParagraph(child)) return Step{Event::command, child.get(), &child, depth};
    open_.push_back({static_cast<const P*>(child.get()), &child, 0});
    return Step{Event::enter, child.get(), &child, depth};
}

void ParagraphWalk::skipChildren() { open_.back().next = open_.back().paragraph->children.size(); }

P::~P() {
    // Empties each nested paragraph owned by this one alone when it is left,
    // after the paragraphs inside it have been emptied, so that no paragraph
    // is destroyed while it still holds a nested one. A paragraph that is
    // also held elsewhere lives on with its children.
    ParagraphWalk walk(*this);
    while (const auto step = walk.next()) {
        if (!step->owner || step->event == ParagraphWalk::Event::command) continue;
        const bool ownedHereAlone = step->owner->use_count() == 1;
        if (step->event == ParagraphWalk::Event::enter) {
            if (!ownedHereAlone) walk.skipChildren();
        } else if (ownedHereAlone) {
            const_cast<P&>(static_cast<const P&>(*step->command)).children.clear();
        }
    }
}

void P::writeLines(LineWriter& writer, unsigned indent) const {
    ParagraphWalk walk(*this);
    while (const auto step = walk.next()) {
        const unsigned at = nestedIndent(indent, step->depth);
        switch (step->event) {
        case ParagraphWalk::Event::enter: writeLine(writer, at, "<p>"); break;
        case ParagraphWalk::Event::exit: writeLine(writer, at, "</p>"); break;
        case ParagraphWalk::Event::command: step->command->writeLines(writer, at); break;
        }
    }
}

void P::accept(ContentsVisitor& visitor) const {
    ParagraphWalk walk(*this);
    while (const auto step = walk.next())
        if (step->event == ParagraphWalk::Event::command) step->command->accept(visitor);
}

}  // namespace talebook
