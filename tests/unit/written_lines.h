#pragma once
// The lines a command writes through its writer (writeLines, the one the
// document writer uses), collected one string per line, so that a test can
// compare a command's written text line by line.
#include <string>
#include <vector>

#include "talebook/command.h"

namespace sceneport::testing {

inline std::vector<std::string> linesOf(const talebook::Command& command, unsigned indent) {
    class Collector final : public talebook::LineWriter {
    public:
        std::string& startLine() override { return lines.emplace_back(); }
        std::vector<std::string> lines;
    };
    Collector collector;
    command.writeLines(collector, indent);
    return std::move(collector.lines);
}

}  // namespace sceneport::testing
