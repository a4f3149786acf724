#pragma once
// Document variables ("tmp:", "save:", "sys:" followed by a name) numbered as
// NScripter numeric aliases, and the rewrites of texts that mention them.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/nscr/alias_tables.h"

namespace tb2ns {

class VariableAliases {
public:
    // Aliases are declared in `numAliases`, which the reverse run owns.
    explicit VariableAliases(nscr::AliasTable& numAliases) : numAliases_(numAliases) {}

    // The alias of one variable ("save_i10" for scope "save", name "i10"),
    // numbered on first use. A name that the forward conversion gives a
    // script variable ("save:i10" below 200, "sys:s250" from 200 on) keeps its
    // number while it is free; any other takes the first free number, sys
    // from 200, tmp and save from 0.
    std::string variableAlias(std::string_view scope, std::string_view name);

    // Every variable replaced by "$" / "%" and its alias.
    std::string toStringVariables(std::string_view text);
    std::string toNumberVariables(std::string_view text);
    // Only the message-text form "#{scope:name}" is replaced, by the alias
    // after "%" for a number variable (a name starting with "i", as in
    // "save:i0") and after "$" for any other.
    std::string expandTextVariables(std::string_view text);
    // The same, appended to `result`, with the text between the references
    // passed through `literal(result, text, beforeReference)`, which appends
    // its neutralised form to the result. Appended, so that a caller's
    // string keeps its storage from text to text.
    template <typename Literal>
    void appendTextVariables(std::string& result, std::string_view text, Literal literal);

    // "$" / "%" and the alias of a text that is exactly one variable
    // ("save:s0"); empty when the text is anything else.
    std::string variableReference(std::string_view text, char sigil);

private:
    // The leftmost "#{scope:name}" at or after `from`: its span and its alias.
    bool nextTextVariable(std::string_view text, std::size_t from, std::size_t& begin,
                          std::size_t& end, std::string& reference);

    nscr::AliasTable& numAliases_;
    // Numbers given to aliases in each range (tmp and save; sys), as number
    // variables and as string variables ("%5" and "$5" are two variables of
    // the engine), and where each range's sequence goes on.
    struct Range {
        std::set<std::uint64_t> numbers;
        std::set<std::uint64_t> strings;
        std::uint64_t next = 0;
    };
    Range others_;
    Range sys_{{}, {}, 200};
};

template <typename Literal>
void VariableAliases::appendTextVariables(std::string& result, std::string_view text, Literal literal) {
    std::size_t pos = 0, begin = 0, end = 0;
    std::string reference;
    while (nextTextVariable(text, pos, begin, end, reference)) {
        literal(result, text.substr(pos, begin - pos), true);
        result.append(reference);
        pos = end;
    }
    literal(result, text.substr(pos), false);
}

// True when the expression holds a byte of 0x80 or above or a "'".
bool isStringExpression(std::string_view expression);

}  // namespace tb2ns
