#pragma once
// The program's entry: reads the command line, gathers the input and hands it
// to the forward or the reverse conversion.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"

namespace sceneport {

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

// The version and usage text, line ends included.
std::string usageText();

// Entries that receive the options and the input bytes; tests substitute
// their own to see what the command line hands over.
// `out` receives what the specified console output holds (reports, printed
// results); `err` receives warnings that are additions to it, and the reasons
// for refusing a command line or an output. A failure to write `out` is
// reported on `err` and makes the exit code 1, never 0.
using Conversion = std::function<int(const Options&, std::string_view, std::ostream& out, std::ostream& err)>;
struct Conversions {
    Conversion forward;
    Conversion reverse;
};
Conversions defaultConversions();

// The whole entry: args[0] is the program's own path. Returns the exit code.
// Relative input paths and default outputs resolve against the folder that
// holds the program; tests may name that folder instead.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const Conversions& conversions = defaultConversions(),
                   const std::optional<std::string>& programDirectory = std::nullopt);

}  // namespace sceneport
