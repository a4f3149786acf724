#include "script_files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "common/join.h"
#include "common/line_ends.h"
#include "common/reports.h"
#include "import/nscr/charset.h"

namespace sceneport {
namespace {

namespace fs = std::filesystem;

// What a NUL byte that ends the script leaves out, in bytes and in later files.
std::string nulCut(std::size_t bytesLeft, std::size_t filesLeft) {
    std::string text =
        common::join({"a NUL byte ends the script here; the ", std::to_string(bytesLeft), " bytes after it"});
    if (filesLeft > 0)
        text += common::join({" (", std::to_string(filesLeft), filesLeft == 1 ? " later file)" : " later files)"});
    return text + " are left out";
}

bool endsWithLineEnd(std::string_view text) {
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

}  // namespace

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (joined.empty() || (joined.back() != '/' && joined.back() != '\\')) joined += '/';
    joined += name;
    return joined;
}

namespace {

// The numbered script names of one extension, in the order they are joined.
std::vector<std::string> numberedNames(std::string_view extension) {
    std::vector<std::string> names;
    for (int n = 0; n < 100; ++n) {
        names.push_back(common::join({std::to_string(n), extension}));
        if (n < 10) names.push_back(common::join({"0", std::to_string(n), extension}));
    }
    return names;
}

// The paths of those names that the folder holds as anything but a folder.
std::vector<std::string> present(const std::string& directory, const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const auto& name : names) {
        std::string path = joinPath(directory, name);
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (fs::exists(status) && !fs::is_directory(status)) paths.push_back(std::move(path));
    }
    return paths;
}

constexpr std::string_view utf8Extension = ".utf";
// The English-engine forks also read a script named "0.utf.txt" as UTF-8.
constexpr std::string_view utf8TextExtension = ".utf.txt";
constexpr std::string_view obfuscatedName = "nscript.dat";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
// Every byte of "nscript.dat" is stored XOR this.
constexpr unsigned char obfuscation = 0x84;

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

bool isObfuscated(const std::string& path) { return fileNameOf(path) == obfuscatedName; }

void reveal(char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ obfuscation);
}

// The character set of a file's bytes (revealed), and the bytes of a byte
// order mark to drop in front.
struct FileEncoding {
    ScriptEncoding encoding;
    std::size_t markBytes;
};

FileEncoding encodingOf(const std::string& name, std::string_view bytes) {
    const bool marked = bytes.substr(0, byteOrderMark.size()) == byteOrderMark;
    const bool utf8 = marked || endsWith(name, utf8Extension) || endsWith(name, utf8TextExtension);
    return {utf8 ? ScriptEncoding::utf8 : ScriptEncoding::shiftJis, marked ? byteOrderMark.size() : 0};
}

// The joined text of a folder whose files are not all in one character set,
// as UTF-8: the Shift_JIS pieces are decoded, the others and what lies
// between the pieces copied. From a NUL byte on, which ends the script, the
// bytes are copied as they are, so that what is reported left out counts the
// files' own bytes.
std::string decodedToUtf8(std::string_view joined, std::vector<InputPiece>& pieces,
                          const std::vector<ScriptEncoding>& encodings) {
    std::string text;
    common::reserveLarge(text, joined.size() + joined.size() / 2);
    std::size_t copied = 0;
    bool cut = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        InputPiece& piece = pieces[i];
        text.append(joined.substr(copied, piece.start - copied));
        const std::string_view bytes = joined.substr(piece.start, piece.size);
        copied = piece.start + piece.size;
        piece.start = text.size();
        const std::size_t nul = bytes.find('\0');
        if (cut || encodings[i] == ScriptEncoding::utf8) {
            text.append(bytes);
        } else {
            text.append(nscr::fromShiftJis(bytes.substr(0, nul)));
            if (nul != std::string_view::npos) text.append(bytes.substr(nul));
        }
        cut = cut || nul != std::string_view::npos;
        piece.size = text.size() - piece.start;
    }
    text.append(joined.substr(copied));
    return text;
}

}  // namespace

FolderScripts findFolderScripts(const std::string& directory) {
    FolderScripts scripts;
    scripts.firstLookedFor = joinPath(directory, "00.txt");
    scripts.paths = present(directory, numberedNames(utf8Extension));
    if (scripts.paths.empty()) scripts.paths = present(directory, numberedNames(".txt"));
    if (scripts.paths.empty()) scripts.paths = present(directory, {std::string(obfuscatedName)});
    return scripts;
}

std::string_view lineEndOf(std::string_view text) {
    const std::size_t lf = text.find('\n');
    const std::size_t cr = text.find('\r', 0);
    if (cr != std::string_view::npos && cr < lf) return cr + 1 == lf ? "\r\n" : "\r";
    if (lf != std::string_view::npos) return "\n";
    return "\r\n";
}

ScriptText::~ScriptText() = default;

std::string_view ScriptText::bytes() const {
    const std::string_view all = file_ ? file_->bytes() : std::string_view(owned_);
    return all.substr(skipped_);
}

ScriptText ScriptText::fromFile(const std::string& path, std::string name) {
    ScriptText text;
    if (isObfuscated(path)) {
        text.owned_ = common::readWholeFile(path);
        reveal(text.owned_.data(), text.owned_.size());
    } else {
        text.file_ = std::make_unique<common::FileContents>(path);
    }
    text.takeAsOneFile(std::move(name));
    return text;
}

ScriptText ScriptText::fromBytes(std::string bytes, std::string name) {
    ScriptText text;
    text.owned_ = std::move(bytes);
    text.takeAsOneFile(std::move(name));
    return text;
}

void ScriptText::takeAsOneFile(std::string name) {
    const FileEncoding found = encodingOf(name, bytes());
    encoding_ = found.encoding;
    skipped_ = found.markBytes;
    pieces_.push_back({std::move(name), 0, bytes().size()});
}

ScriptText ScriptText::fromFolder(const std::vector<std::string>& paths) {
    ScriptText text;
    std::string& bytes = text.owned_;
    std::uintmax_t total = 0;
    for (const auto& path : paths) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        if (!error) total += size + 2;
    }
    bytes.reserve(static_cast<std::size_t>(total));
    std::vector<ScriptEncoding> encodings;
    std::string_view pendingLineEnd;
    for (const auto& path : paths) {
        bytes += pendingLineEnd;
        std::size_t start = bytes.size();
        common::appendWholeFile(path, bytes);
        if (isObfuscated(path)) reveal(bytes.data() + start, bytes.size() - start);
        std::string name = fileNameOf(path);
        const FileEncoding found = encodingOf(name, std::string_view(bytes).substr(start));
        bytes.erase(start, found.markBytes);
        const std::size_t size = bytes.size() - start;
        if (size == 0) {
            bytes.resize(start - pendingLineEnd.size());
            continue;
        }
        const std::string_view file(bytes.data() + start, size);
        pendingLineEnd = endsWithLineEnd(file) ? std::string_view() : lineEndOf(file);
        text.pieces_.push_back({std::move(name), start, size});
        encodings.push_back(found.encoding);
    }
    const auto utf8 = std::count(encodings.begin(), encodings.end(), ScriptEncoding::utf8);
    if (utf8 > 0) text.encoding_ = ScriptEncoding::utf8;
    if (utf8 > 0 && static_cast<std::size_t>(utf8) < encodings.size())
        bytes = decodedToUtf8(bytes, text.pieces_, encodings);
    return text;
}

void warnOfNul(std::string_view bytes, const std::vector<InputPiece>& pieces, const ScriptLocator& locator,
               std::ostream& err) {
    const void* found = std::memchr(bytes.data(), '\0', bytes.size());
    if (!found) return;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    std::size_t index = 0;
    while (index + 1 < pieces.size() && pieces[index + 1].start <= at) ++index;
    std::size_t left = pieces[index].start + pieces[index].size - at - 1;
    for (std::size_t later = index + 1; later < pieces.size(); ++later) left += pieces[later].size;
    const ScriptLocation location = locator.locate(1 + common::countLineEnds(bytes, 0, at));
    err << common::warningReport(formatLocation(location), nulCut(left, pieces.size() - index - 1)) << "\n";
}

std::string formatLocation(const ScriptLocation& location) {
    if (location.file.empty()) return "line " + std::to_string(location.line);
    return common::join({location.file, ":", std::to_string(location.line)});
}

ScriptLocator::ScriptLocator(std::string_view joined, const std::vector<InputPiece>& pieces) {
    std::size_t counted = 0;  // bytes whose line ends are counted
    std::size_t lineEnds = 0;
    for (const auto& piece : pieces) {
        lineEnds += common::countLineEnds(joined, counted, piece.start);
        counted = piece.start;
        // A file that starts with the LF of a CR LF whose CR ends the file
        // before starts inside that file's last line: its own first line is
        // that line end alone, and the first line that begins in it is its
        // second.
        const bool startsInsideLine =
            piece.start > 0 && piece.size > 0 && joined[piece.start - 1] == '\r' && joined[piece.start] == '\n';
        if (startsInsideLine) starts_.push_back({piece.name, lineEnds + 2, 2});
        else starts_.push_back({piece.name, lineEnds + 1, 1});
    }
}

ScriptLocation ScriptLocator::locate(std::size_t joinedLine) const {
    // The line lies in the last file that a line at or before it begins in.
    auto after = std::upper_bound(starts_.begin(), starts_.end(), joinedLine,
                                  [](std::size_t line, const FileStart& start) { return line < start.firstLine; });
    if (after == starts_.begin()) return {std::string(), joinedLine};
    --after;
    return {after->file, joinedLine - after->firstLine + after->lineInFile};
}

}  // namespace sceneport
