#pragma once
// The lines a command writes through its writer (writeLines, the one the
// document writer uses), collected one string per line, so that a test can
// compare a command's written text line by line.
#include <string>
#include <string_view>
#include <vector>

#include "talebook/command.h"

namespace sceneport::testing {

inline std::vector<std::string> linesOf(const talebook::Command& command, unsigned indent) {
    class Collector final : public talebook::LineWriter {
    public:
        void writeText(std::string_view text, unsigned indent) override {
            lines.push_back(talebook::indentString(indent) + std::string(text));
        }
        void addLine(const talebook::LineCommand& line, unsigned indent) override {
            talebook::DocumentText text;
            line.appendLine(text, talebook::indentString(indent));
            lines.emplace_back(text.view());
        }
        std::vector<std::string> lines;
    };
    Collector collector;
    command.writeLines(collector, indent);
    return std::move(collector.lines);
}

}  // namespace sceneport::testing
