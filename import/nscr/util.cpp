/*
 * Looks up aliases and converts script text: lowercasing, quoting and strict integer parsing. Both
 * alias lookups go through one helper, which lowercases the name before searching the table. No
 * state is kept between calls, and returned strings are copies, independent of the views passed
 * in.
 */
#include "import/nscr/util.h"

#include <limits>
#include <stdexcept>

namespace nscr {
namespace {

// An unknown name gives an empty string, just as an alias with an empty value does.
std::string lookup(const AliasTable& table, std::string_view name) {
    const std::string* value = table.find(toLowerAscii(name));
    return value ? *value : std::string();
}

// The length test keeps a lone quote mark from counting as both ends.
bool isQuoted(std::string_view text) {
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

[[noreturn]] void throwNotInt32(std::string_view text) {
    throw std::runtime_error("not a 32-bit decimal integer: " + std::string(text));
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

std::string unquote(std::string_view text) {
    if (isQuoted(text)) text = text.substr(1, text.size() - 2);
    return std::string(text);
}

std::string quote(std::string_view text) {
    // Quoting twice adds nothing; quote marks inside the text are not escaped.
    if (isQuoted(text)) return std::string(text);
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

std::int32_t toInt32(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Reached for empty text and for a sign alone.
    if (digits.empty()) throwNotInt32(text);

    // The magnitude is kept below 2^31 + 1, so it never overflows however many
    // digits follow.
    const std::int64_t limit =
        static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') throwNotInt32(text);
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) throwNotInt32(text);
    }
    // Negated while still 64 bits wide: "-2147483648" has magnitude 2147483648, which a positive
    // 32-bit value cannot hold.
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace nscr
