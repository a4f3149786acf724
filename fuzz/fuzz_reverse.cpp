// Arbitrary bytes as a document, converted in memory: a script, a visit error
// (exit 10) or a reading error.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "talebook/document.h"
#include "tb2ns/converter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    sceneport::Options options;
    options.print = true;
    std::ostringstream out;
    try {
        auto result = tb2ns::convertDocumentToScript(options, bytes, out);
        if (result.exitCode != 0 && result.exitCode != 10) std::abort();
    } catch (const talebook::ReadError&) {
    }
    return 0;
}
