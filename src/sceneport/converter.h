#pragma once
// The forward conversion: an NScripter script's bytes into one Talebook
// document, written to the output path or printed.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "talebook/document.h"

namespace sceneport {

// Returns 0 when the document was written or printed, 10 when a line cannot be
// converted (reported on `out`; nothing is written). Warnings about content
// that did not arrive go to `err`. Tokenizer, decoding and file errors
// propagate to the caller.
int convertScript(const Options& options, std::string_view bytes, std::ostream& out, std::ostream& err);

// The conversion without writing the result: exit code 0 with the document,
// or 10 after the failing line's report was written to `out`. Used by
// convertScript, the tests and the fuzz harness.
struct ForwardResult {
    int exitCode = 0;
    talebook::Talebook document;
};
// Warnings go to `warnings` when one is given, else nowhere.
ForwardResult convertScriptToDocument(const Options& options, std::string_view bytes, std::ostream& out,
                                      std::ostream* warnings = nullptr);

// Cuts at CR, LF and CR LF; a final line end gives no extra empty line.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace sceneport
