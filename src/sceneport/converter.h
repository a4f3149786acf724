#pragma once
// The forward conversion: an NScripter script's bytes into one Talebook
// document, written into the sink the caller hands over.
#include <ostream>
#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "options.h"
#include "sceneport/outcome.h"
#include "talebook/document.h"

namespace sceneport {

// Writes the document's UTF-8 text into `document` as it is made, in large
// pieces; what the sink received is the document only when the outcome says
// documentWritten (the caller discards it otherwise). With keep-going a line
// that cannot be converted is kept as a tb_nop and the walk goes on.
// Warnings about lines whose commands did not arrive go to `warnings` when
// one is given; what the document left out is summed up in the outcome.
// Decoding errors propagate.
// `options.output` and `options.print` are the caller's: they are not read.
ForwardOutcome convertScript(const Options& options, std::string_view bytes, common::ByteSink& document,
                             std::ostream* warnings = nullptr);

// The same conversion into a document in memory (empty unless written).
// Used by the tests and the fuzz harnesses.
struct ForwardResult {
    ForwardOutcome outcome;
    talebook::Talebook document;
};
ForwardResult convertScriptToDocument(const Options& options, std::string_view bytes,
                                      std::ostream* warnings = nullptr);

}  // namespace sceneport
