#pragma once
// The reverse conversion: a Talebook document's bytes into one NScripter
// script with a generated definition section, written into the sink the
// caller hands over.
#include <ostream>
#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "options.h"

namespace tb2ns {

// How a reverse conversion ended, as a value.
struct ReverseOutcome {
    enum class Status {
        converted,
        notConverted,  // a command the script cannot hold (the visit stopped)
        notReadable,   // the bytes are no document that can be read
    };
    Status status = Status::converted;
    std::string message;  // why, in UTF-8
    // When converted: how many lines the conversion wrote, each ended by
    // CR LF (the definition section's and the command lines).
    std::size_t lines = 0;

    bool converted() const { return status == Status::converted; }
};

// Writes the script (in the script code page) into `script` only when the
// outcome is `converted`. Warnings go to `warnings` when one is given.
// `options.output` and `options.print` are the caller's: they are not read.
ReverseOutcome convertDocument(const sceneport::Options& options, std::string_view bytes, common::ByteSink& script,
                               std::ostream* warnings = nullptr);

// The same conversion into a script in memory (empty unless converted). Used
// by the tests and the fuzz harnesses.
struct ReverseResult {
    ReverseOutcome outcome;
    std::string script;
};
ReverseResult convertDocumentToScript(const sceneport::Options& options, std::string_view bytes);

}  // namespace tb2ns
