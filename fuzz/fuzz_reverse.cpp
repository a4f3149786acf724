// Arbitrary bytes as a document, converted in memory: a script, a visit error
// or a reading error. A script that comes out is converted forward again,
// which must end in a document or a failing line that it names.
// The last input byte chooses whether comments are dropped, so both visits
// are reached from the same corpus.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sceneport/converter.h"
#include "tb2ns/converter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    sceneport::Options options;
    options.nonop = size > 0 && (data[size - 1] & 1) != 0;
    const tb2ns::ReverseResult result = tb2ns::convertDocumentToScript(options, bytes);
    if (!result.outcome.converted()) return 0;
    auto forward = sceneport::convertScriptToDocument(options, result.script);
    if (!forward.outcome.converted() && forward.outcome.lineNumber == 0) std::abort();
    return 0;
}
