#pragma once
// What lives for one forward conversion: the options copy, the run tables and
// the commands kept for reuse.
// Handlers receive it by reference; nothing of a run is global.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "import/nscr/alias_tables.h"
#include "sceneport/command_pool.h"
#include "options.h"

namespace sceneport {

struct ForwardRun {
    explicit ForwardRun(const Options& options) : options(options) {}

    Options options;     // the definition section and "caption" change this copy
    nscr::Aliases aliases;
    // effect number text -> effect kind and duration texts, two per effect line
    std::unordered_map<std::string, std::vector<std::string>> effectTable;
    // position codes of "l", "c", "r", filled at "*start"
    std::array<std::string, 3> positionTable;
    // Number variables as the definition section sets them, by index, for an
    // alias whose value is a variable; nullopt: set to what cannot be told.
    std::unordered_map<std::int32_t, std::optional<std::int32_t>> definitionNumbers;
    std::ostream* warnings = nullptr;  // where warnings go; none: they are dropped
    // The caption statements converted, so that a change of the caption is
    // seen without comparing its text.
    std::size_t captionsSet = 0;
    // Where the handlers take their commands from.
    CommandPool commands;
};

}  // namespace sceneport
