// Arbitrary text read as a document: a document or a reading error. A document
// that was read is written and its text read again; texts are written as
// stored, so text that the reading decoded ("&lt;") may now fail to read, but
// nothing may crash, leak or hang on the way.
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
