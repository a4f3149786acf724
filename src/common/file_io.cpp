#include "common/file_io.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace common {
namespace {

std::runtime_error fileError(const char* what, const std::filesystem::path& path, int err) {
    return std::runtime_error(std::string(what) + " " + path.string() + ": " + std::strerror(err));
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Maps a regular file of known size for reading; nullptr when it cannot be.
void* mapFile(const std::filesystem::path& path, std::size_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status {};
    void* mapping = nullptr;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        size = static_cast<std::size_t>(status.st_size);
        // Populated at once: one call instead of a fault per page.
        mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapping == MAP_FAILED) mapping = nullptr;
    }
    ::close(fd);
    return mapping;
}

// A link named as the output stays a link: the file it leads to is the one
// replaced, as a write through the link would. The number of hops is bounded
// like the system bounds it, so that a loop of links ends.
std::filesystem::path followLinks(std::filesystem::path path) {
    std::error_code error;
    for (int hop = 0; hop < 40 && std::filesystem::is_symlink(path, error); ++hop) {
        std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

// The temporary file's name template: beside the target, its name cut so that
// name and suffix stay within the longest name the system allows; a target
// whose own name is that long must still be writable.
std::string temporaryTemplate(const std::filesystem::path& path) {
    constexpr std::string_view suffix = ".XXXXXX";
    std::string name = path.filename().string();
    if (name.size() > NAME_MAX - suffix.size()) name.resize(NAME_MAX - suffix.size());
    std::string result = path.parent_path().string();
    if (!result.empty() && result.back() != '/') result += '/';
    result += name;
    result += suffix;
    return result;
}

}  // namespace

std::string readWholeFile(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw fileError("cannot read", path, errno);
    std::string bytes;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    const bool failed = std::ferror(file);
    const int err = errno;
    std::fclose(file);
    if (failed) throw fileError("cannot read", path, err == 0 ? EIO : err);
    return bytes;
}

FileContents::FileContents(const std::filesystem::path& path) {
    std::size_t size = 0;
    mapping_ = mapFile(path, size);
    if (mapping_) {
        bytes_ = std::string_view(static_cast<const char*>(mapping_), size);
    } else {
        read_ = readWholeFile(path);
        bytes_ = read_;
    }
}

FileContents::~FileContents() {
    if (mapping_) ::munmap(mapping_, bytes_.size());
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    AtomicFileWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path)
    : path_(std::move(path)), target_(followLinks(path_)) {
    struct stat existing {};
    const bool exists = ::stat(path_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        error_ = EISDIR;
        return;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device, pipe or socket is written into, not replaced: it holds no
        // file to lose, and putting a file in place of /dev/null would be wrong.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) error_ = errno;
        return;
    }
    temporary_ = temporaryTemplate(target_);
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // mkstemp creates the file private to its owner: a file that is replaced
    // keeps its permissions, a new one gets the usual mode.
    if (exists) {
        ::fchmod(fd_, existing.st_mode & 0777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    fd_ = -1;
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (error_ != 0 || fd_ < 0) return;
    if (!writeAll(fd_, bytes)) {
        error_ = errno;
        discard();
        return;
    }
    // Starts writing the piece to the disk now, while the run goes on, so
    // that the fsync at commit has little left to wait for. Only a hint: a
    // file system that cannot do it is synced at commit all the same.
    ::sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
    written_ += bytes.size();
}

void AtomicFileWriter::commit() {
    const bool direct = temporary_.empty();
    // A pipe or terminal cannot be synced, and needs not be.
    if (error_ == 0 && fd_ >= 0 && !direct && ::fsync(fd_) != 0) error_ = errno;
    if (error_ != 0) {
        discard();
        throw fileError("cannot write", path_, error_);
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 || (!direct && ::rename(temporary_.c_str(), target_.c_str()) != 0)) {
        const int err = errno;
        if (!direct) ::unlink(temporary_.c_str());
        throw fileError("cannot write", path_, err);
    }
}

}  // namespace common
