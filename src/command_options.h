#pragma once
// Reading the command line: the options, the input named after them, and why
// a command line cannot be used; the usage text that answers one.
#include <string>
#include <string_view>
#include <vector>

#include "options.h"

namespace sceneport {

// The input argument that names standard input (an argument, not an option).
inline constexpr std::string_view standardInputPath = "-";

// What the options scan of the command line yields.
struct CommandLine {
    Options options;
    bool version = false;
    bool help = false;
    bool reverse = false;
    std::string underlineText;          // raw --underline text, empty unless given
    std::vector<std::string> remaining; // arguments left after the options (program path excluded)
    bool usable = true;
    std::string reason;                 // why the command line is unusable, in one line
};

CommandLine readCommandLine(const std::vector<std::string>& args);

// Sets the pictures' row that --underline names ("top", "middle" or
// "bottom", in any case) in the options. Returns false, with the reason set,
// for any other word; true without --underline.
bool readUnderline(CommandLine& line);

// The version and usage text, line ends included.
std::string usageText();

}  // namespace sceneport
