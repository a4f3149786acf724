#pragma once
// The program's entry: reads the command line, gathers the input and hands it
// to the forward or the reverse conversion, with the sink for its result.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_sink.h"
#include "command_options.h"
#include "console_encoding.h"
#include "options.h"
#include "sceneport/outcome.h"
#include "tb2ns/converter.h"

namespace sceneport {

// The conversions the entry runs; tests substitute their own to see what the
// command line hands over. A conversion receives the options, the input bytes,
// the sink for its result and the stream for its warnings, and returns its
// outcome; the entry owns both ends: it opens the sink (the output file, or a
// buffer printed once the conversion succeeded) and turns the outcome into
// the exit code and the report.
// `out` receives what the specified console output holds (reports, printed
// results); `err` receives warnings that are additions to it, and the reasons
// for refusing a command line or an output. A failure to write `out` is
// reported on `err` and makes the exit code 1, never 0.
using ForwardConversion =
    std::function<ForwardOutcome(const Options&, std::string_view, common::ByteSink&, std::ostream* warnings)>;
using ReverseConversion =
    std::function<tb2ns::ReverseOutcome(const Options&, std::string_view, common::ByteSink&, std::ostream* warnings)>;
struct Conversions {
    ForwardConversion forward;
    ReverseConversion reverse;
};
Conversions defaultConversions();

// The whole entry: args[0] is the program's own path. Returns the exit code.
// Relative input paths and default outputs resolve against the folder that
// holds the program; tests may name that folder instead. Console text is
// written in `console`'s character set, which the caller takes from the
// user's locale.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const Conversions& conversions = defaultConversions(),
                   const std::optional<std::string>& programDirectory = std::nullopt,
                   ConsoleEncoding console = ConsoleEncoding::shiftJis);

}  // namespace sceneport
