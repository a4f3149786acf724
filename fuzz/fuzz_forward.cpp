// Arbitrary bytes as a script, converted in memory: a document, a line report
// or a line the tokenizer refused; nothing is written to disk. A document that
// comes out is well-formed XML by libxml2 (a parser nobody on the project
// wrote), reads back from its own text, and is what the conversion writes
// as it goes (a command, a choice block or a long heading at a time). The
// last input byte chooses whether comments are dropped and whether refused
// lines are kept, so every form is reached from one corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "sceneport/converter.h"
#include "talebook/document.h"
#include "xml_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    sceneport::Options options;
    options.nonop = size > 0 && (data[size - 1] & 1) != 0;
    options.keepGoing = size > 0 && (data[size - 1] & 2) != 0;
    auto result = sceneport::convertScriptToDocument(options, bytes);
    if (result.outcome.documentWritten()) {
        std::string text = result.document.toText();
        if (const std::string error = sceneport::testing::xmlWellFormednessError(text); !error.empty()) {
            std::fprintf(stderr, "document not well-formed: %s\n", error.c_str());
            std::abort();
        }
        std::string written;
        common::StringSink sink(written);
        if (!sceneport::convertScript(options, bytes, sink).documentWritten() || written != text) {
            std::fprintf(stderr, "the document written as it goes is not the document made whole\n");
            std::abort();
        }
        talebook::Talebook readBack(text);  // what we write, we can read
        (void)readBack;
    } else if (result.outcome.lineNumber == 0) {
        std::abort();  // a failure names its line
    }
    return 0;
}
