#pragma once
// The script files a forward conversion reads: which files of a folder are
// its scripts and in what order, how each is decoded and how they are joined
// into one input, where each file's bytes sit in it, and which file and line
// a line of the joined input came from.
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.h"
#include "options.h"

namespace sceneport {

// `name` inside `folder`, the folder spelled as the user gave it (a trailing
// separator, either kind, is not doubled).
std::string joinPath(std::string_view folder, std::string_view name);

// The files a folder's scripts may be named, in the order they are joined,
// and the path a folder holding none of them is reported by.
//
// The scripts are "0.txt" to "99.txt" and "00.txt" to "09.txt" in number
// order, the one-digit name before the two-digit one where both exist
// ("1.txt", "01.txt", "2.txt", ...). A folder that holds scripts named so
// with ".utf" (UTF-8 scripts) is read as those instead: a translated game
// keeps its original ".txt" files beside them, which the engine that reads
// ".utf" leaves alone. A folder with neither is read as its "nscript.dat".
// Names that are missing, or that name a folder, are skipped; anything else
// is taken, so that reading refuses what is not a regular file (a device, a
// pipe) instead of leaving it out without a word.
//
// A folder with none of them is reported as missing its "00.txt", the name
// the reverse direction writes a script under.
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

// The text a forward conversion reads, from one file, a folder or standard
// input, in one character set, with the place of each file in it.
//
// Each file is read by its own rule: "nscript.dat" is stored with every byte
// XOR 0x84 and is read back so; a file named "*.utf", or one that starts
// with a UTF-8 byte order mark, is UTF-8 (the mark is dropped); any other is
// Shift_JIS. A folder whose files are all Shift_JIS is joined byte for byte;
// where any file is UTF-8, the Shift_JIS files among them are decoded to
// UTF-8 first and the whole is UTF-8. The bytes after a NUL byte, which ends
// the script, are kept as they were read.
class ScriptText {
public:
    ScriptText(const ScriptText&) = delete;
    ScriptText& operator=(const ScriptText&) = delete;
    ScriptText(ScriptText&&) = default;
    ScriptText& operator=(ScriptText&&) = default;
    ~ScriptText();

    // One file, named in reports as `name`.
    static ScriptText fromFile(const std::string& path, std::string name);
    // A folder's scripts joined in order; each non-empty file is a piece,
    // named by its name in the folder. A file that does not end with a line
    // end is followed by one (in the file's own convention), so that its last
    // line and the next file's first line stay two lines.
    static ScriptText fromFolder(const std::vector<std::string>& paths);
    // Bytes read from a stream, named in reports as `name`.
    static ScriptText fromBytes(std::string bytes, std::string name);

    std::string_view bytes() const;
    ScriptEncoding encoding() const { return encoding_; }
    const std::vector<InputPiece>& pieces() const { return pieces_; }

private:
    ScriptText() = default;
    // The bytes held are one file's, named `name`: its character set, the
    // byte order mark to skip and its one piece.
    void takeAsOneFile(std::string name);

    std::unique_ptr<common::FileContents> file_;  // a single file's bytes, unless copied
    std::string owned_;                           // the bytes otherwise
    std::size_t skipped_ = 0;                     // a byte order mark in front
    ScriptEncoding encoding_ = ScriptEncoding::shiftJis;
    std::vector<InputPiece> pieces_;
};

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
        std::size_t firstLine;   // the first line that begins in the file, in the joined input, from 1
        std::size_t lineInFile;  // that line in the file: 2 for a file that starts inside a line
    };
    std::vector<FileStart> starts_;
};

// The script ends at its first NUL byte: says on `err` where (`locator` names
// the line, from `pieces` of `bytes`), and how much of the input is left out,
// since in a folder that can be every later file.
void warnOfNul(std::string_view bytes, const std::vector<InputPiece>& pieces, const ScriptLocator& locator,
               std::ostream& err);

}  // namespace sceneport
