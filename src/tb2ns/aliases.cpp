#include "tb2ns/aliases.h"

#include <cstddef>
#include <optional>
#include <string>

#include "talebook/correspondences.h"

namespace tb2ns {
namespace {

bool isNameStart(char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isNameChar(char c) {
    return isNameStart(c) || c == '.' || (c >= '0' && c <= '9');
}

// One occurrence of "scope:name" in a text.
struct VariableMatch {
    std::size_t begin = 0;  // first byte of the scope
    std::size_t end = 0;    // one past the last byte of the name
    std::string_view scope;
    std::string_view name;
};

// The scope that ends just before the colon at `colon` and starts no earlier
// than `from`; empty when none does. The three scopes differ in their last
// three letters, so at most one of them can end at a given colon.
std::string_view scopeBefore(std::string_view text, std::size_t from, std::size_t colon) {
    for (std::string_view scope : {std::string_view("save"), std::string_view("tmp"),
                                   std::string_view("sys")}) {
        if (colon < from + scope.size()) continue;
        if (text.substr(colon - scope.size(), scope.size()) == scope) return scope;
    }
    return {};
}

// The name that follows the colon at `colon`, as far as the name characters
// go; false when no name starts there.
bool completeMatch(std::string_view text, std::string_view scope, std::size_t colon,
                   VariableMatch& match) {
    if (colon + 1 >= text.size() || !isNameStart(text[colon + 1])) return false;
    std::size_t end = colon + 2;
    while (end < text.size() && isNameChar(text[end])) ++end;
    match.begin = colon - scope.size();
    match.end = end;
    match.scope = scope;
    match.name = text.substr(colon + 1, end - colon - 1);
    return true;
}

// The leftmost variable reference starting at or after `from`. A match begins
// three or four bytes before its colon, so taking the colons in order gives
// the matches in order of their start.
bool findVariable(std::string_view text, std::size_t from, VariableMatch& match) {
    for (std::size_t colon = text.find(':', from); colon != std::string_view::npos;
         colon = text.find(':', colon + 1)) {
        std::string_view scope = scopeBefore(text, from, colon);
        if (!scope.empty() && completeMatch(text, scope, colon, match)) return true;
    }
    return false;
}

// A variable reference that starts exactly at `start`.
bool variableAt(std::string_view text, std::size_t start, VariableMatch& match) {
    for (std::string_view scope : {std::string_view("save"), std::string_view("tmp"),
                                   std::string_view("sys")}) {
        const std::size_t colon = start + scope.size();
        if (colon < text.size() && text[colon] == ':' && text.substr(start, scope.size()) == scope)
            return completeMatch(text, scope, colon, match);
    }
    return false;
}

// The leftmost "#{scope:name}" starting at or after `from`; `match` covers the
// braces. The name cannot hold "}", so the closing brace must follow the
// longest name directly.
bool findTextVariable(std::string_view text, std::size_t from, VariableMatch& match) {
    for (std::size_t open = text.find("#{", from); open != std::string_view::npos;
         open = text.find("#{", open + 1)) {
        VariableMatch inner;
        if (!variableAt(text, open + 2, inner)) continue;
        if (inner.end >= text.size() || text[inner.end] != '}') continue;
        match = inner;
        match.begin = open;
        match.end = inner.end + 1;
        return true;
    }
    return false;
}

// The number of a variable named as the forward conversion names a script
// variable: "i" or "s" and its decimal number, below 200 in scope "save",
// from 200 on in scope "sys".
std::optional<std::uint64_t> ownNumber(std::string_view scope, std::string_view name) {
    constexpr std::uint64_t firstSystemVariable = static_cast<std::uint64_t>(talebook::firstSystemVariable);
    if (name.size() < 2 || name.size() > 10 || (name[0] != 'i' && name[0] != 's')) return std::nullopt;
    std::uint64_t number = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (scope == "save" && number < firstSystemVariable) return number;
    if (scope == "sys" && number >= firstSystemVariable) return number;
    return std::nullopt;
}

}  // namespace

std::string VariableAliases::variableAlias(std::string_view scope, std::string_view name) {
    std::string alias;
    alias.reserve(scope.size() + 1 + name.size());
    alias.append(scope).push_back('_');
    for (char c : name) alias.push_back(c == '.' ? '_' : c);
    if (numAliases_.contains(alias)) return alias;

    Range& range = scope == "sys" ? sys_ : others_;
    const auto own = ownNumber(scope, name);
    auto& ownUsed = name.starts_with('i') ? range.numbers : range.strings;
    std::uint64_t number = 0;
    if (own && !ownUsed.contains(*own)) {
        number = *own;
        ownUsed.insert(number);
    } else {
        // Any other name may be shown with either sigil. sys variables live
        // in their own range; tmp and save share one sequence.
        number = range.next;
        while (range.numbers.contains(number) || range.strings.contains(number)) ++number;
        range.next = number + 1;
        range.numbers.insert(number);
        range.strings.insert(number);
    }
    numAliases_.set(alias, std::to_string(number));
    return alias;
}

namespace {

// Copies the text with each match found by `find` replaced by the sigil and
// the match's alias; replaced text is not scanned again.
template <typename Find>
std::string replaceVariables(VariableAliases& aliases, std::string_view text, char sigil,
                             Find find) {
    std::string result;
    result.reserve(text.size() + 16);
    std::size_t pos = 0;
    VariableMatch match;
    while (find(text, pos, match)) {
        result.append(text.substr(pos, match.begin - pos));
        result.push_back(sigil);
        result.append(aliases.variableAlias(match.scope, match.name));
        pos = match.end;
    }
    result.append(text.substr(pos));
    return result;
}

}  // namespace

std::string VariableAliases::toStringVariables(std::string_view text) {
    return replaceVariables(*this, text, '$', findVariable);
}

std::string VariableAliases::toNumberVariables(std::string_view text) {
    return replaceVariables(*this, text, '%', findVariable);
}

std::string VariableAliases::expandTextVariables(std::string_view text) {
    std::string result;
    appendTextVariables(result, text,
                        [](std::string& out, std::string_view literal, bool) { out.append(literal); });
    return result;
}

bool VariableAliases::nextTextVariable(std::string_view text, std::size_t from,
                                       std::size_t& begin, std::size_t& end, std::string& reference) {
    VariableMatch match;
    if (!findTextVariable(text, from, match)) return false;
    begin = match.begin;
    end = match.end;
    reference.assign(1, match.name.starts_with('i') ? '%' : '$');
    reference += variableAlias(match.scope, match.name);
    return true;
}

std::string VariableAliases::variableReference(std::string_view text, char sigil) {
    VariableMatch match;
    if (!variableAt(text, 0, match) || match.end != text.size()) return {};
    return sigil + variableAlias(match.scope, match.name);
}

bool isStringExpression(std::string_view expression) {
    for (char c : expression)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\'') return true;
    return false;
}

}  // namespace tb2ns
