#include "talebook/paragraph.h"

#include <typeinfo>
#include <utility>

#include "talebook/command_forms.h"
#include "talebook/contents_visitor.h"

namespace talebook {

P::~P() {
    // Takes over the children of every paragraph owned by this one alone, so
    // that no paragraph is destroyed while it still holds a nested one.
    CommandList pending = std::move(children);
    while (!pending.empty()) {
        CommandPtr command = std::move(pending.back());
        pending.pop_back();
        if (command.use_count() != 1 || typeid(*command) != typeid(P)) continue;
        auto& nested = static_cast<P&>(*command).children;
        for (CommandPtr& child : nested) pending.push_back(std::move(child));
        nested.clear();
    }
}

void P::appendTo(Element& parent) const {
    struct Open {
        const P* paragraph;
        std::size_t next;
        Element* element;
    };
    std::vector<Open> open{{this, 0, &parent.appendChild(Element("p"))}};
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.paragraph->children.size()) {
            open.pop_back();
            continue;
        }
        const Command& child = *top.paragraph->children[top.next++];
        // Only the innermost open element grows, so the pointers to the
        // outer ones stay valid until they are on top again.
        if (typeid(child) == typeid(P))
            open.push_back({static_cast<const P*>(&child), 0, &top.element->appendChild(Element("p"))});
        else
            child.appendTo(*top.element);
    }
}

std::vector<std::string> P::toLines(unsigned indent) const { return collectLines(*this, indent); }

void P::writeLines(LineWriter& writer, unsigned indent) const {
    struct Open {
        const P* paragraph;
        std::size_t next;
        unsigned indent;
    };
    writeLine(writer, indent, "<p>");
    std::vector<Open> open{{this, 0, indent}};
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.paragraph->children.size()) {
            writeLine(writer, top.indent, "</p>");
            open.pop_back();
            continue;
        }
        const Command& child = *top.paragraph->children[top.next++];
        const unsigned inner = childIndent(top.indent);
        if (typeid(child) == typeid(P)) {
            writeLine(writer, inner, "<p>");
            open.push_back({static_cast<const P*>(&child), 0, inner});
        } else {
            child.writeLines(writer, inner);
        }
    }
}

void P::accept(ContentsVisitor& visitor) const {
    std::vector<std::pair<const P*, std::size_t>> open{{this, 0}};
    while (!open.empty()) {
        auto& [paragraph, next] = open.back();
        if (next == paragraph->children.size()) {
            open.pop_back();
            continue;
        }
        const Command& child = *paragraph->children[next++];
        if (typeid(child) == typeid(P))
            open.emplace_back(static_cast<const P*>(&child), 0);
        else
            child.accept(visitor);
    }
}

}  // namespace talebook
