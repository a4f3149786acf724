#include "common/spooled_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace common {
namespace {

// Writes all of the bytes, through short writes and interruptions; the errno
// of a failure, or 0.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? std::string(folder) : std::string("/tmp");
}

// A file in `folder` that has no name: unnamed from the start where the file
// system allows it, otherwise named for the moment between its creation and
// its removal. -1 where neither can be made.
int unnamedFile(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = folder + "/sceneport-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(name.c_str());
    return named;
}

}  // namespace

SpooledOutput::~SpooledOutput() {
    if (fd_ >= 0) ::close(fd_);
}

bool SpooledOutput::spill() {
    spillTried_ = true;
    folder_ = temporaryFolder();
    fd_ = unnamedFile(folder_);
    if (fd_ < 0) return false;
    error_ = writeAll(fd_, memory_);
    std::string().swap(memory_);
    return true;
}

void SpooledOutput::write(std::string_view bytes) {
    if (fd_ < 0) {
        if (memory_.size() + bytes.size() <= memoryBytes_ || (spillTried_ || !spill())) {
            memory_.append(bytes);
            return;
        }
    }
    if (error_ == 0) error_ = writeAll(fd_, bytes);
}

void SpooledOutput::forEachPiece(WholeCharacters wholeCharacters,
                                 const std::function<void(std::string_view)>& take) {
    if (fd_ < 0) {
        if (!memory_.empty()) take(memory_);
        return;
    }
    if (error_ != 0)
        throw std::runtime_error("cannot hold the output in a temporary file in " + folder_ + ": " +
                                 std::strerror(error_));
    if (::lseek(fd_, 0, SEEK_SET) < 0)
        throw std::runtime_error("cannot read back the output's temporary file: " + std::string(std::strerror(errno)));
    // A piece is what was read after what the last one left over: the end of
    // a character cut off by the read.
    constexpr std::size_t readBytes = std::size_t{1} << 20;
    std::string piece;
    for (;;) {
        const std::size_t held = piece.size();
        piece.resize(held + readBytes);
        const ssize_t got = ::read(fd_, piece.data() + held, readBytes);
        if (got < 0) {
            piece.resize(held);
            if (errno == EINTR) continue;
            throw std::runtime_error("cannot read back the output's temporary file: " +
                                     std::string(std::strerror(errno)));
        }
        piece.resize(held + static_cast<std::size_t>(got));
        if (got == 0) break;
        const std::size_t whole = wholeCharacters(piece);
        if (whole == 0) continue;
        take(std::string_view(piece).substr(0, whole));
        piece.erase(0, whole);
    }
    if (!piece.empty()) take(piece);
}

void SpooledOutput::writeTo(std::ostream& out) {
    forEachPiece([](std::string_view bytes) { return bytes.size(); },
                 [&out](std::string_view piece) { out.write(piece.data(), static_cast<std::streamsize>(piece.size())); });
}

}  // namespace common
