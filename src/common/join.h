#pragma once
// Texts made of pieces, as messages and names are.
#include <initializer_list>
#include <string>
#include <string_view>

namespace common {

// The pieces one after another.
std::string join(std::initializer_list<std::string_view> pieces);

}  // namespace common
