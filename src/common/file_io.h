#pragma once
// Whole-file input and output. Errors are thrown as std::runtime_error with a
// one-line message naming the path; the command line reports them (exit 1).
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/byte_sink.h"

namespace common {

// Reads a regular file whole. Anything else is refused, a device or a pipe
// (whose reading may never end, as /dev/zero's) as much as a folder; so is a
// file whose size changes while it is read, which would otherwise give a
// mixture of two versions.
std::string readWholeFile(const std::filesystem::path& path);

// The same, appended to `bytes`: a folder's files are joined without a copy.
void appendWholeFile(const std::filesystem::path& path, std::string& bytes);

// Reserves room for `bytes` more bytes at the end of `text`, asking for large
// memory pages where the room is large: a text read once from start to end
// is then touched for the first time at a fraction of the cost (tens of
// thousands of small page faults otherwise). Only advice.
void reserveLarge(std::string& text, std::size_t bytes);

// The room to ask for a buffer that will hold `bytes` bytes, filled once:
// from a quarter of a large page on, a whole large page (see large_pages.h).
// Its one fault costs what about fifty faults of small pages cost, each of
// which also clears its page: past that many pages the large page is the
// cheaper, and memory beyond the bytes stays bounded by one large page.
std::size_t roomForFill(std::size_t bytes);

// A regular file's bytes, read once into one buffer sized from the file and
// held until destruction. The bytes are copied rather than mapped: a mapped
// file that another program truncates kills the reader with SIGBUS. A large
// buffer is on large pages (see large_pages.h), which makes the copy nearly
// as cheap as a mapping.
class FileContents {
public:
    explicit FileContents(const std::filesystem::path& path);
    ~FileContents();
    FileContents(const FileContents&) = delete;
    FileContents& operator=(const FileContents&) = delete;

    std::string_view bytes() const { return {data_, size_}; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t room_ = 0;  // what was allocated: roomForFill(size_)
};

// Reads what a descriptor delivers (standard input, a pipe) until its end,
// appended to `bytes`. A stream may never end (`yes |`): one that delivers
// more than `limit` bytes is refused, named as `name`, once the limit is
// passed, before it fills the memory.
void appendWholeStream(int descriptor, std::size_t limit, std::string_view name, std::string& bytes);

// Writes all of the bytes to a descriptor, through short writes and
// interruptions; false, with errno set, on a failure.
bool writeAll(int fd, std::string_view bytes);

// Writes the bytes to a temporary file beside the target and renames it into
// place, so that a failed or interrupted run never leaves a partial file and an
// existing file is replaced only by a complete one.
// A link named as the target stays a link: the file it leads to is replaced,
// and a replaced file keeps its permissions. A target that is neither a file
// nor a folder (a device, a pipe), or that is the file the process's standard
// output or standard error is writing, is written into directly. An existing
// file that the process may not open for writing is not replaced, and a loop
// of links is not followed forever: both fail.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Where the file being written lives until commit. An unnamed file, which no
// interruption can leave behind (not even SIGKILL), is used where the file
// system allows it; elsewhere a named file beside the target, removed on
// SIGINT, SIGTERM and SIGHUP as well as on every failure.
enum class TemporaryFile { unnamedWherePossible, named };

// The same guarantees for a file written piece by piece: the pieces go to a
// temporary file beside the target, which replaces the target at commit and
// is removed when the writer is destroyed uncommitted. A failure to create or
// write the temporary file is held back until commit, so that a run which
// stops for another reason (and never commits) reports only that reason.
class AtomicFileWriter final : public ByteSink {
public:
    explicit AtomicFileWriter(std::filesystem::path path,
                              TemporaryFile temporary = TemporaryFile::unnamedWherePossible);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes) override;
    // Makes the file complete and puts it in place; throws the first failure.
    void commit();

private:
    enum class Mode { direct, unnamed, named };

    // keptPermissions: the replaced file's, or -1 for a new file.
    void openTemporary(TemporaryFile temporary, int keptPermissions);
    void linkUnnamedIntoPlace();
    void discard();

    std::filesystem::path path_;    // as named, for messages
    std::filesystem::path target_;  // the file replaced: path_ with links followed
    Mode mode_ = Mode::direct;
    std::string temporary_;         // the named temporary file's path
    int pendingSlot_ = -1;          // its entry among the names a signal removes
    int fd_ = -1;
    int error_ = 0;  // first failure (errno), reported by commit
    std::size_t written_ = 0;
    std::size_t hinted_ = 0;  // the bytes given to the disk before commit
    static constexpr std::size_t hintedBytes = std::size_t{4} << 20;
};

}  // namespace common
