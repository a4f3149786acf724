#pragma once
// Whole-file input and output. Errors are thrown as std::runtime_error with a
// one-line message naming the path; the command line reports them (exit 1).
#include <filesystem>
#include <string>
#include <string_view>

namespace common {

std::string readWholeFile(const std::filesystem::path& path);

// Writes the bytes to a temporary file beside the target and renames it into
// place, so that a failed or interrupted run never leaves a partial file and an
// existing file is replaced only by a complete one.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace common
