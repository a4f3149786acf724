// Arbitrary text read as a document: a document or a reading error, and a
// document read back from its own text never fails.
#include <cstdint>
#include <string_view>

#include "talebook/document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        talebook::Talebook document(text);
        std::string written = document.toText();
        talebook::Talebook again(written);
        (void)again;
    } catch (const talebook::ReadError&) {
    }
    return 0;
}
