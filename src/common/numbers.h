#pragma once
// Strict decimal numbers, as both formats write them: an optional "+" or "-"
// then digits, nothing else (no spaces, no other digits), within the signed
// 32-bit range.
#include <cstdint>
#include <optional>
#include <string_view>

namespace common {

// The number, or nothing when the text is not one.
std::optional<std::int32_t> parseInt32(std::string_view text);

// The number; throws std::runtime_error ("not a 32-bit decimal integer: ")
// when the text is not one.
std::int32_t toInt32(std::string_view text);

}  // namespace common
