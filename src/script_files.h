#pragma once
// The script files a forward conversion reads: which files of a folder are
// its scripts and in what order, how they are joined into one input, and
// where each file's bytes sit in it.
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sceneport {

// `name` inside `folder`, the folder spelled as the user gave it (a trailing
// separator, either kind, is not doubled).
std::string joinPath(std::string_view folder, std::string_view name);

// The files a folder's scripts may be named, in the order they are joined,
// and the path a folder holding none of them is reported by. Names that are
// missing, or that name a folder, are skipped; anything else is taken, so
// that reading refuses what is not a regular file (a device, a pipe) instead
// of leaving it out without a word.
struct FolderScripts {
    std::vector<std::string> paths;
    std::string firstLookedFor;
};
FolderScripts findFolderScripts(const std::string& directory);

// Where one input file's bytes sit in the joined input.
struct InputPiece {
    std::string path;
    std::size_t start;
    std::size_t size;
};

// The line end a script uses: that of its first line, CR LF for a script of
// one line.
std::string_view lineEndOf(std::string_view text);

// A folder's scripts joined in order, with the place of each non-empty file
// appended to `pieces`. A file that does not end with a line end is followed
// by one (in the file's own convention), so that its last line and the next
// file's first line stay two lines.
std::string joinFolderScripts(const std::vector<std::string>& paths, std::vector<InputPiece>& pieces);

// The script ends at its first NUL byte: says on `err` where, and how much of
// the input is left out, since in a folder that can be every later file.
void warnOfNul(std::string_view bytes, const std::vector<InputPiece>& pieces, std::ostream& err);

}  // namespace sceneport
