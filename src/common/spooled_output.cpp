#include "common/spooled_output.h"

#include "common/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace common {
namespace {

std::runtime_error readBackError(int err) {
    return std::runtime_error("cannot read back the output's temporary file: " + std::string(std::strerror(err)));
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

void SpooledOutput::spill() {
    spillTried_ = true;
    folder_ = temporaryFolder();
    fd_ = unnamedFile(folder_);
    if (fd_ < 0) return;
    if (!writeAll(fd_, memory_)) error_ = errno;
    std::string().swap(memory_);
}

void SpooledOutput::write(std::string_view bytes) {
    if (fd_ < 0 && !spillTried_ && memory_.size() + bytes.size() > memoryBytes_) spill();
    if (fd_ < 0) {
        memory_.append(bytes);
    } else if (error_ == 0 && !writeAll(fd_, bytes)) {
        error_ = errno;
    }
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
    if (::lseek(fd_, 0, SEEK_SET) < 0) throw readBackError(errno);
    // A piece is what was read after what the last one left over: the end of
    // a character cut off by the read.
    constexpr std::size_t readBytes = std::size_t{1} << 20;
    std::string piece;
    for (;;) {
        const std::size_t held = piece.size();
        piece.resize(held + readBytes);
        const ssize_t got = ::read(fd_, piece.data() + held, readBytes);
        const int err = errno;
        piece.resize(held + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got < 0 && err == EINTR) continue;
        if (got < 0) throw readBackError(err);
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
