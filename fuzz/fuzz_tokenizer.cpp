// One script line through the tokenizer: either tokens that cover the line
// exactly, or a tokenizer error.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import/nscr/token.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    // A line never holds a line end: the driver cuts there.
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    try {
        auto tokens = nscr::tokenizeLine(line);
        std::string joined;
        for (const auto& token : tokens) {
            if (token.text.empty()) std::abort();
            joined += token.text;
        }
        if (joined != line) std::abort();
    } catch (const nscr::TokenizeError&) {
    }
    return 0;
}
