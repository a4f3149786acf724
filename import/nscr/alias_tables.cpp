#include "import/nscr/alias_tables.h"

namespace nscr {
namespace {

std::string lookup(const AliasTable& table, std::string_view name) {
    const std::string* value = table.find(toLowerAscii(name));
    return value ? *value : std::string();
}

}  // namespace

std::string lookupStrAlias(const Aliases& aliases, std::string_view name) {
    return lookup(aliases.strAliases, name);
}

std::string lookupNumAlias(const Aliases& aliases, std::string_view name) {
    return lookup(aliases.numAliases, name);
}

std::string toLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace nscr
