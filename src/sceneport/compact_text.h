#pragma once
// Text and ruby commands kept in a few bytes each while a line may still
// become a choice block's heading.
#include <cstddef>
#include <string>
#include <string_view>

#include "sceneport/command_pool.h"
#include "talebook/command.h"

namespace sceneport {

// A run of Text and Ruby commands held as bytes instead of objects: a text of
// a few bytes takes about as many here, where its command would take about a
// hundred. The placeholder of a variable ("#{save:i0}") is held as its kind
// and index only, so that a line of variables takes no more room than the
// line itself. The commands come back as they were given.
class CompactTextCommands {
public:
    // False, and nothing held, for a command that is not a Text or a Ruby
    // with the usual parens.
    bool add(const talebook::Command& command);

    bool empty() const { return bytes_.empty(); }
    void clear() { bytes_.clear(); }

    // Hands each command to `take`, in order, made again one at a time
    // from the pool.
    template <class Take>
    void forEach(CommandPool& pool, Take take) const {
        for (std::size_t at = 0; at < bytes_.size();) take(next(pool, at));
    }

    // Hands the commands to `take` as a heading shows them, in pieces read
    // straight from the bytes: texts as they are, a ruby in its markup.
    template <class Take>
    void forEachTitlePiece(Take take) const {
        for (std::size_t at = 0; at < bytes_.size();) {
            const auto kind = static_cast<unsigned char>(bytes_[at++]);
            const std::string_view first = readPart(at);
            if (kind == textKind) {
                take(first);
            } else if (kind >= firstVariable) {
                take(placeholderStarts[kind - firstVariable]);
                take(first);
                take(placeholderEnd);
            } else {
                take(rubyTitleStart);
                take(first);
                take(rubyTitleMiddle);
                take(readPart(at));
                take(rubyTitleEnd);
            }
        }
    }

    // A ruby with the usual parens in a heading's text, around its base and
    // its reading.
    static constexpr std::string_view rubyTitleStart = "<ruby><rb>";
    static constexpr std::string_view rubyTitleMiddle = "</rb><rp>(</rp><rt>";
    static constexpr std::string_view rubyTitleEnd = "</rt><rp>)</rp></ruby>";

private:
    // Each command starts with its kind: a text, a ruby, or a variable's
    // placeholder by the start it has (save or system, number or string).
    static constexpr unsigned char textKind = 0;
    static constexpr unsigned char rubyKind = 1;
    static constexpr unsigned char firstVariable = 2;
    // The starts of a variable's placeholder, by kind; it ends in "}".
    static constexpr std::string_view placeholderStarts[] = {"#{save:i", "#{save:s", "#{sys:i", "#{sys:s"};
    static constexpr std::string_view placeholderEnd = "}";

    // The command that starts at `at`; `at` moves past it.
    talebook::CommandPtr next(CommandPool& pool, std::size_t& at) const;
    void appendLength(std::size_t length);
    std::size_t readLength(std::size_t& at) const;
    std::string_view readPart(std::size_t& at) const;
    void appendPart(std::string_view part);

    std::string bytes_;
};

}  // namespace sceneport
