// Arbitrary bytes as a document, converted in memory: a script, a visit error
// (exit 10) or a reading error. A script that comes out is converted forward
// again, which must end in a document, a line report or a tokenizer error.
// The last input byte chooses whether comments are dropped, so both visits
// are reached from the same corpus.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "import/nscr/token.h"
#include "sceneport/converter.h"
#include "talebook/document.h"
#include "tb2ns/converter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    sceneport::Options options;
    options.print = true;
    options.nonop = size > 0 && (data[size - 1] & 1) != 0;
    std::ostringstream out;
    tb2ns::ReverseResult result;
    try {
        result = tb2ns::convertDocumentToScript(options, bytes, out);
    } catch (const talebook::ReadError&) {
        return 0;
    }
    if (result.exitCode == 10) return 0;
    if (result.exitCode != 0) std::abort();
    try {
        auto forward = sceneport::convertScriptToDocument(options, result.script, out);
        if (forward.exitCode != 0 && forward.exitCode != 10) std::abort();
    } catch (const nscr::TokenizeError&) {
    }
    return 0;
}
