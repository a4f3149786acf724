#include "script_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "common/file_io.h"

namespace sceneport {
namespace {

namespace fs = std::filesystem;

std::string join(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) text += piece;
    return text;
}

std::string scriptCut(const ScriptLocation& location, std::size_t bytesLeft, std::size_t filesLeft) {
    std::string text = join({formatLocation(location), ": warning: a NUL byte ends the script here; the ",
                             std::to_string(bytesLeft), " bytes after it"});
    if (filesLeft > 0)
        text += join({" (", std::to_string(filesLeft), filesLeft == 1 ? " later file)" : " later files)"});
    return text + " are left out";
}

bool endsWithLineEnd(std::string_view text) {
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

// The line ends among text[from, to): LF, and CR but for the CR of a CR LF.
std::size_t lineEndsBetween(std::string_view text, std::size_t from, std::size_t to) {
    std::size_t count = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] == '\n') ++count;
        else if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ++count;
    }
    return count;
}

}  // namespace

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (joined.empty() || (joined.back() != '/' && joined.back() != '\\')) joined += '/';
    joined += name;
    return joined;
}

FolderScripts findFolderScripts(const std::string& directory) {
    FolderScripts scripts;
    for (int n = 0; n < 100; ++n) {
        char name[8];
        std::snprintf(name, sizeof name, "%02d.txt", n);
        std::string path = joinPath(directory, name);
        if (scripts.firstLookedFor.empty()) scripts.firstLookedFor = path;
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (fs::exists(status) && !fs::is_directory(status)) scripts.paths.push_back(std::move(path));
    }
    return scripts;
}

std::string_view lineEndOf(std::string_view text) {
    const std::size_t lf = text.find('\n');
    const std::size_t cr = text.find('\r', 0);
    if (cr != std::string_view::npos && cr < lf) return cr + 1 == lf ? "\r\n" : "\r";
    if (lf != std::string_view::npos) return "\n";
    return "\r\n";
}

std::string joinFolderScripts(const std::vector<std::string>& paths, std::vector<InputPiece>& pieces) {
    std::string bytes;
    std::uintmax_t total = 0;
    for (const auto& path : paths) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        if (!error) total += size + 2;
    }
    bytes.reserve(static_cast<std::size_t>(total));
    std::string_view pendingLineEnd;
    for (const auto& path : paths) {
        bytes += pendingLineEnd;
        const std::size_t start = bytes.size();
        common::appendWholeFile(path, bytes);
        const std::size_t size = bytes.size() - start;
        if (size == 0) {
            bytes.resize(start - pendingLineEnd.size());
            continue;
        }
        const std::string_view text(bytes.data() + start, size);
        pendingLineEnd = endsWithLineEnd(text) ? std::string_view() : lineEndOf(text);
        pieces.push_back({fs::path(path).filename().string(), start, size});
    }
    return bytes;
}

void warnOfNul(std::string_view bytes, const std::vector<InputPiece>& pieces, std::ostream& err) {
    const void* found = std::memchr(bytes.data(), '\0', bytes.size());
    if (!found) return;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    std::size_t index = 0;
    while (index + 1 < pieces.size() && pieces[index + 1].start <= at) ++index;
    const InputPiece& piece = pieces[index];
    const std::size_t line = 1 + lineEndsBetween(bytes, piece.start, at);
    std::size_t left = piece.start + piece.size - at - 1;
    for (std::size_t later = index + 1; later < pieces.size(); ++later) left += pieces[later].size;
    err << scriptCut({piece.name, line}, left, pieces.size() - index - 1) << "\n";
}

std::string formatLocation(const ScriptLocation& location) {
    if (location.file.empty()) return "line " + std::to_string(location.line);
    return join({location.file, ":", std::to_string(location.line)});
}

ScriptLocator::ScriptLocator(std::string_view joined, const std::vector<InputPiece>& pieces) {
    std::size_t counted = 0;  // bytes whose line ends are counted
    std::size_t lineEnds = 0;
    for (const auto& piece : pieces) {
        lineEnds += lineEndsBetween(joined, counted, piece.start);
        counted = piece.start;
        starts_.push_back({piece.name, lineEnds + 1});
    }
}

ScriptLocation ScriptLocator::locate(std::size_t joinedLine) const {
    // A file that starts inside a line (after a CR that the next file's LF
    // completes) shares its first line with the file before, where that line
    // begins.
    auto at = std::lower_bound(starts_.begin(), starts_.end(), joinedLine,
                               [](const FileStart& start, std::size_t line) { return start.firstLine < line; });
    if (at == starts_.end() || at->firstLine != joinedLine) {
        if (at == starts_.begin()) return {std::string(), joinedLine};
        --at;
    }
    return {at->file, joinedLine - at->firstLine + 1};
}

}  // namespace sceneport
