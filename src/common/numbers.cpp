/*
 * Parses a sign and digits into a 64-bit magnitude checked after each digit; toInt32 turns the
 * empty result into an exception.
 */
#include "common/numbers.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace common {

std::optional<std::int32_t> parseInt32(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Refuses an empty text and a lone sign alike.
    if (digits.empty()) return std::nullopt;

    // The magnitude is kept below 2^31 + 1, so it never overflows however many
    // digits follow.
    const std::int64_t limit =
        static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // For "2147483648" the last digit takes 214748364 to 2147483648, above the limit of
        // 2147483647; after a "-" the limit is one higher, so it passes.
        if (magnitude > limit) return std::nullopt;
    }
    // Negated while still 64 bits wide, where 2147483648 fits.
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::int32_t toInt32(std::string_view text) {
    if (const auto number = parseInt32(text)) return *number;
    throw std::runtime_error("not a 32-bit decimal integer: " + std::string(text));
}

}  // namespace common
