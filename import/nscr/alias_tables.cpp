#include "import/nscr/alias_tables.h"

#include <algorithm>

namespace nscr {
namespace {

bool isUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }

std::string_view lookup(const AliasTable& table, std::string_view name) {
    // Scripts mostly write names in lower case already: only a name with a
    // capital letter is copied to be lowered.
    const bool lower = std::none_of(name.begin(), name.end(), isUpperAscii);
    const std::string* value = lower ? table.find(name) : table.find(toLowerAscii(name));
    return value ? std::string_view(*value) : std::string_view();
}

}  // namespace

std::string_view lookupStrAlias(const Aliases& aliases, std::string_view name) {
    return lookup(aliases.strAliases, name);
}

std::string_view lookupNumAlias(const Aliases& aliases, std::string_view name) {
    return lookup(aliases.numAliases, name);
}

std::string toLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (isUpperAscii(c)) c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace nscr
