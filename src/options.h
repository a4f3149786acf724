#pragma once
// The options of one run, filled by the command line and handed to whichever
// conversion runs.
#include <cstdint>
#include <string>

namespace sceneport {

struct Options {
    bool nonop = false;                    // no comments in the output
    std::string caption = "選択してください";  // default heading of a choice block
    std::string output;                    // output path; empty means the default
    bool print = false;                    // print the result instead of writing it
    std::int32_t underline = 480;          // row of the standing-picture position table
};

}  // namespace sceneport
