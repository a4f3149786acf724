#pragma once
// Cutting decoded script text into its lines.
#include <string_view>
#include <vector>

namespace sceneport {

// Cuts at CR, LF and CR LF into `lines` (emptied first); a final line end
// gives no extra empty line.
void splitInto(std::string_view text, std::vector<std::string_view>& lines);

// Cuts at CR, LF and CR LF; a final line end gives no extra empty line.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace sceneport
