#pragma once
// Whole-file input and output. Errors are thrown as std::runtime_error with a
// one-line message naming the path; the command line reports them (exit 1).
#include <filesystem>
#include <string>
#include <string_view>

namespace common {

std::string readWholeFile(const std::filesystem::path& path);

// A file's bytes, read once and held until destruction. A regular file is
// mapped instead of copied: on inputs of tens of megabytes, copying into fresh
// memory costs more than converting the bytes. Other files (and a file that
// cannot be mapped) are read whole.
class FileContents {
public:
    explicit FileContents(const std::filesystem::path& path);
    ~FileContents();
    FileContents(const FileContents&) = delete;
    FileContents& operator=(const FileContents&) = delete;

    std::string_view bytes() const { return bytes_; }

private:
    void* mapping_ = nullptr;
    std::string read_;
    std::string_view bytes_;
};

// Writes the bytes to a temporary file beside the target and renames it into
// place, so that a failed or interrupted run never leaves a partial file and an
// existing file is replaced only by a complete one.
// A link named as the target stays a link: the file it leads to is replaced,
// and a replaced file keeps its permissions. A target that is neither a file
// nor a folder (a device, a pipe) is written into directly.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The same guarantees for a file written piece by piece: the pieces go to a
// temporary file beside the target, which replaces the target at commit and
// is removed when the writer is destroyed uncommitted. A failure to create or
// write the temporary file is held back until commit, so that a run which
// stops for another reason (and never commits) reports only that reason.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    // Makes the file complete and puts it in place; throws the first failure.
    void commit();

private:
    void discard();

    std::filesystem::path path_;    // as named, for messages
    std::filesystem::path target_;  // the file replaced: path_ with links followed
    std::string temporary_;         // empty when writing into a device or pipe
    int fd_ = -1;
    int error_ = 0;  // first failure (errno), reported by commit
    std::size_t written_ = 0;
};

}  // namespace common
