/*
 * Words errors and warnings through one shared helper, so that the two differ only in their kind.
 */
#include "common/reports.h"

#include "common/join.h"

namespace common {
namespace {

std::string report(std::string_view where, std::string_view kind, std::string_view text) {
    // Without a place its separator goes too: "error: x", not ": error: x".
    if (where.empty()) return join({kind, ": ", text});
    return join({where, ": ", kind, ": ", text});
}

}  // namespace

std::string errorReport(std::string_view where, std::string_view text) { return report(where, "error", text); }

std::string warningReport(std::string_view where, std::string_view text) { return report(where, "warning", text); }

}  // namespace common
