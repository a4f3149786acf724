#pragma once
// The alias tables of one run: the names a script declares with "numalias"
// and "stralias", and the values they stand for.
#include <string>
#include <string_view>

#include "common/ordered_map.h"

namespace nscr {

// Alias name -> value text, kept in the order names were first declared.
using AliasTable = common::OrderedMap;

// The two alias tables of one conversion. They belong to the run object of
// the converter that fills them; nothing here is global.
struct Aliases {
    AliasTable strAliases;  // lower-cased name -> value as written, quotes included
    AliasTable numAliases;  // lower-cased name -> number text as written
};

// Lower-cases the name and looks it up; empty text when it is not declared.
// The value is a view into the table: it stays valid until the table changes.
std::string_view lookupStrAlias(const Aliases& aliases, std::string_view name);
std::string_view lookupNumAlias(const Aliases& aliases, std::string_view name);

// ASCII lower-casing: alias names reach the tables only as ASCII words.
std::string toLowerAscii(std::string_view text);

}  // namespace nscr
