#pragma once
// The options of one run, filled by the command line and handed to whichever
// conversion runs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sceneport {

// The character set of the script text handed to the forward conversion.
enum class ScriptEncoding { shiftJis, utf8 };

struct Options {
    bool nonop = false;                    // no comments in the output
    std::string caption = "選択してください";  // default heading of a choice block
    std::string output;                    // output path; empty means the default
    bool print = false;                    // print the result instead of writing it
    std::int32_t underline = 480;          // row of the standing-picture position table
    ScriptEncoding scriptEncoding = ScriptEncoding::shiftJis;  // of the forward input
    // How the forward conversion's reports on standard error name a line of
    // its input, given the line's number counted from 1 across the whole input
    // ("03.txt:12", the file it came from and the line in that file). Unset:
    // "line 12".
    std::function<std::string(std::size_t)> nameLine;
    bool keepGoing = false;                // a line that cannot be converted is reported and kept as a tb_nop
};

}  // namespace sceneport
