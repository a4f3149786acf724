#pragma once
// The commands a forward run has made and its sink has let go, made again
// for later statements.
#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "talebook/commands.h"

namespace sceneport {

// A sink that writes each command as it comes lets it go at once, and every
// command is a heap object, most with storage of their own for long
// attribute values and texts: making and freeing one per command would cost
// more than many a command's writing. So the run keeps the last few commands
// it made of each class; once nothing but the pool holds one, the next
// command of that class is that object again, emptied, its storage kept. A
// command that something else still holds (a document in memory keeps every
// command) is never touched again: its place goes to a new one. A command
// kept keeps the storage of the longest text or value it held, so the walker
// empties the pool (clear) once the commands of a long line are let go: it
// holds the storage of short lines only.
class CommandPool {
public:
    // A line longer than this is long.
    static constexpr std::size_t longLineBytes = 4096;

    // A command of class T as its default constructor makes it (no
    // attributes, no text, no links), but perhaps with storage to fill.
    template <class T>
    std::shared_ptr<T> make() {
        std::shared_ptr<T>& slot = nextSlot<T>();
        if (slot && slot.use_count() == 1) {
            empty(*slot);
            return slot;
        }
        slot = std::make_shared<T>();
        return slot;
    }

    // The same for a caller that replaces every part of the command at once
    // (makeText, makeRuby, a handler that sets all the attributes anew through
    // refill, and a link's text): a command let go comes back as it was left,
    // where emptying it first would be work undone at once.
    template <class T>
    std::shared_ptr<T> reuse() {
        std::shared_ptr<T>& slot = nextSlot<T>();
        if (!slot || slot.use_count() != 1) slot = std::make_shared<T>();
        return slot;
    }

    // Lets go of every command kept: those that nothing else holds are freed.
    void clear() {
        std::apply([](auto&... rings) { (rings.clear(), ...); }, rings_);
    }

private:
    // The oldest command of a class is the one looked at: a walker holds
    // two lines back at most, and few lines make more commands of one class
    // than this. A choice block let go still holds its heading and links,
    // which can come back only once it does: few blocks are kept.
    template <class T>
    static constexpr std::size_t ringSize = std::is_same_v<T, talebook::Nav> ? 2 : 8;

    template <class T>
    struct Ring {
        std::array<std::shared_ptr<T>, ringSize<T>> slots;
        std::size_t next = 0;

        void clear() {
            slots.fill(nullptr);
            next = 0;
        }
    };

    // The slot of class T whose turn it is.
    template <class T>
    std::shared_ptr<T>& nextSlot() {
        Ring<T>& ring = std::get<Ring<T>>(rings_);
        std::shared_ptr<T>& slot = ring.slots[ring.next];
        ring.next = (ring.next + 1) % ring.slots.size();
        return slot;
    }

    static void empty(talebook::AttributeCommand& command) { command.attributes.clear(); }
    static void empty(talebook::A& link) {
        link.attributes.clear();
        link.setText({});
    }
    static void empty(talebook::H1& heading) {
        heading.attributes.clear();
        heading.setText({});
    }
    static void empty(talebook::Text& text) { text.setText({}); }
    static void empty(talebook::Ruby& ruby) {
        ruby.base.clear();
        ruby.parens.clear();
        ruby.reading.clear();
    }
    static void empty(talebook::TBNop& nop) { nop.setText({}); }
    static void empty(talebook::Nav& nav) {
        nav.heading = nullptr;
        nav.links.clear();
    }
    // Commands without state.
    static void empty(talebook::Command&) {}

    std::tuple<Ring<talebook::Text>, Ring<talebook::Ruby>, Ring<talebook::Br>, Ring<talebook::Blank>,
               Ring<talebook::TBNop>, Ring<talebook::Img>, Ring<talebook::Fg>, Ring<talebook::Audio>,
               Ring<talebook::Video>, Ring<talebook::TBWait>, Ring<talebook::TBLet>, Ring<talebook::Input>,
               Ring<talebook::A>, Ring<talebook::H1>, Ring<talebook::Nav>, Ring<talebook::TBStopbgm>,
               Ring<talebook::TBClose>, Ring<talebook::TBStopAllse>>
        rings_;
};

// A Text of that text (its leading white space removed) from the pool.
inline std::shared_ptr<talebook::Text> makeText(CommandPool& pool, std::string_view text) {
    auto command = pool.reuse<talebook::Text>();
    command->setText(text);
    return command;
}

// A Ruby of that base and reading, with the usual parens, from the pool.
inline std::shared_ptr<talebook::Ruby> makeRuby(CommandPool& pool, std::string_view base, std::string_view reading) {
    auto ruby = pool.reuse<talebook::Ruby>();
    ruby->base.assign(base);
    // Set a character at a time: a list of two strings would be made first.
    ruby->parens.resize(2);
    ruby->parens[0] = '(';
    ruby->parens[1] = ')';
    ruby->reading.assign(reading);
    return ruby;
}

}  // namespace sceneport
