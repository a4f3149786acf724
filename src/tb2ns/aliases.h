#pragma once
// Document variables ("tmp:", "save:", "sys:" followed by a name) numbered as
// NScripter numeric aliases, and the rewrites of texts that mention them.
#include <string>
#include <string_view>
#include <vector>

#include "import/nscr/util.h"

namespace tb2ns {

class VariableAliases {
public:
    // Aliases are declared in `numAliases`, which the reverse run owns.
    explicit VariableAliases(nscr::AliasTable& numAliases) : numAliases_(numAliases) {}

    // The alias of one variable ("save_i10" for scope "save", name "i10"),
    // numbered on first use: sys from 200, tmp and save sharing one sequence
    // from 0.
    std::string variableAlias(std::string_view scope, std::string_view name);

    // Every variable replaced by "$" / "%" and its alias.
    std::string toStringVariables(std::string_view text);
    std::string toNumberVariables(std::string_view text);
    // Only the message-text form "#{scope:name}" is replaced, by "$" and alias.
    std::string expandTextVariables(std::string_view text);

private:
    nscr::AliasTable& numAliases_;
    std::vector<std::string> otherAliasNames_;
    std::vector<std::string> sysAliasNames_;
};

// True when the expression holds a byte of 0x80 or above or a "'".
bool isStringExpression(std::string_view expression);

}  // namespace tb2ns
