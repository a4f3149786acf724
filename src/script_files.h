#pragma once
// The script files a forward conversion reads: which files of a folder are
// its scripts and in what order, how they are joined into one input, where
// each file's bytes sit in it, and which file and line a line of the joined
// input came from.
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
    std::string name;  // the file as reports name it
    std::size_t start;
    std::size_t size;
};

// The line end a script uses: that of its first line, CR LF for a script of
// one line.
std::string_view lineEndOf(std::string_view text);

// A folder's scripts joined in order, with the place of each non-empty file
// appended to `pieces` under its name in the folder. A file that does not end
// with a line end is followed by one (in the file's own convention), so that
// its last line and the next file's first line stay two lines.
std::string joinFolderScripts(const std::vector<std::string>& paths, std::vector<InputPiece>& pieces);

// The script ends at its first NUL byte: says on `err` where, and how much of
// the input is left out, since in a folder that can be every later file.
void warnOfNul(std::string_view bytes, const std::vector<InputPiece>& pieces, std::ostream& err);

// A line of the script files: the file as reports name it, and the line in
// that file counted from 1.
struct ScriptLocation {
    std::string file;
    std::size_t line;
};

// "03.txt:12", as reports on standard error begin; "line 12" for a location
// without a file.
std::string formatLocation(const ScriptLocation& location);

// Which file, and which line of it, a line of the joined input came from.
// Lines are cut at CR, LF and CR LF, as the conversion cuts them.
class ScriptLocator {
public:
    // No files: every line keeps its number in the joined input.
    ScriptLocator() = default;
    // `pieces` in the order they sit in `joined`.
    ScriptLocator(std::string_view joined, const std::vector<InputPiece>& pieces);

    // `joinedLine` counted from 1 across the whole input. A line past the
    // last file is counted on from the last file's start.
    ScriptLocation locate(std::size_t joinedLine) const;

private:
    struct FileStart {
        std::string file;
        std::size_t firstLine;  // in the joined input, from 1
    };
    std::vector<FileStart> starts_;
};

}  // namespace sceneport
