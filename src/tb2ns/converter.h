#pragma once
// The reverse conversion: a Talebook document's bytes into one NScripter
// script with a generated definition section.
#include <ostream>
#include <string>
#include <string_view>

#include "options.h"

namespace tb2ns {

// 0 after a written or printed script; 10 after an error during the visit
// (reported on `out`; nothing written). Warnings go to `err`. Reading and file
// errors propagate.
int convertDocument(const sceneport::Options& options, std::string_view bytes, std::ostream& out,
                    std::ostream& err);

// The conversion without writing: exit code and the script bytes (on 0).
struct ReverseResult {
    int exitCode = 0;
    std::string script;
};
ReverseResult convertDocumentToScript(const sceneport::Options& options, std::string_view bytes,
                                      std::ostream& out);

}  // namespace tb2ns
