#include "common/file_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <system_error>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "common/large_pages.h"

namespace common {
namespace {

std::runtime_error fileError(const char* what, const std::filesystem::path& path, int err) {
    return std::runtime_error(std::string(what) + " " + path.string() + ": " + std::strerror(err));
}

std::runtime_error readError(const std::filesystem::path& path, const char* reason) {
    return std::runtime_error("cannot read " + path.string() + ": " + reason);
}

// Closes the descriptor it holds when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Opens a regular file for reading and gives its size; anything else is
// refused before a byte is read. A device or pipe is refused before it is
// even opened (opening one can have effects of its own), and again after, in
// case the name changed in between.
int openRegularFile(const std::filesystem::path& path, std::size_t& size) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw fileError("cannot read", path, errno);
    if (S_ISDIR(status.st_mode)) throw fileError("cannot read", path, EISDIR);
    if (!S_ISREG(status.st_mode)) throw readError(path, "not a regular file");
    // Not blocking: had the name become a pipe, the open would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw fileError("cannot read", path, errno);
    const int err = ::fstat(fd, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
    if (err != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        if (err != 0) throw fileError("cannot read", path, err);
        throw readError(path, "not a regular file");
    }
    size = static_cast<std::size_t>(status.st_size);
    return fd;
}

// Reads exactly `size` bytes, the size the file had when it was opened. A file
// that ends sooner or goes on further has been changed by another program
// while it was read: what was read would be neither version.
void readExactly(int fd, char* into, std::size_t size, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, into + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw fileError("cannot read", path, errno);
        }
        if (n == 0) throw readError(path, "the file shrank while it was read");
        done += static_cast<std::size_t>(n);
    }
    char probe;
    ssize_t n;
    do n = ::read(fd, &probe, 1);
    while (n < 0 && errno == EINTR);
    if (n < 0) throw fileError("cannot read", path, errno);
    if (n > 0) throw readError(path, "the file grew while it was read");
}

// Waits until a descriptor opened without blocking has something to read.
void awaitInput(int fd) {
    pollfd request{fd, POLLIN, 0};
    while (::poll(&request, 1, -1) < 0 && errno == EINTR) {}
}

// A link named as the output stays a link: the file it leads to is the one
// replaced, as a write through the link would. The number of hops is bounded
// like the system bounds it, so that a loop of links ends (the writer has
// refused such a loop before it gets here).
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
constexpr std::string_view temporarySuffix = ".XXXXXX";

std::string temporaryTemplate(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    if (name.size() > NAME_MAX - temporarySuffix.size()) name.resize(NAME_MAX - temporarySuffix.size());
    std::string result = path.parent_path().string();
    if (!result.empty() && result.back() != '/') result += '/';
    result += name;
    result += temporarySuffix;
    return result;
}

// The template with its X's replaced by letters and digits no other run is
// likely to pick.
std::string freshTemporaryName(const std::filesystem::path& target) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = temporaryTemplate(target);
    unsigned char random[temporarySuffix.size() - 1];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) * 2654435761u ^
                                  static_cast<unsigned long long>(::getpid());
        for (unsigned char& byte : random) {
            byte = static_cast<unsigned char>(seed);
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    for (std::size_t i = 0; i < sizeof random; ++i)
        name[name.size() - sizeof random + i] = letters[random[i] % (sizeof letters - 1)];
    return name;
}

// --- Named temporary files that a terminating signal removes ---------------
//
// A signal handler can reach nothing but static storage, so the names it must
// remove are the one piece of global mutable state here, and nothing else is
// kept beside them: a fixed table (a handler may not allocate), each entry
// written only while the three signals are blocked, so the handler never sees
// half an entry. Named temporary files are the fallback for file systems
// without unnamed ones and exist for the short moment an unnamed file is
// given its name; a handful of entries covers every writer alive at once.

constexpr int terminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct PendingTemporary {
    volatile std::sig_atomic_t used;
    char path[PATH_MAX];
};
PendingTemporary pendingTemporaries[8];

extern "C" void removePendingTemporaries(int signal) {
    // Only async-signal-safe calls: unlink and raise.
    for (const PendingTemporary& entry : pendingTemporaries)
        if (entry.used) ::unlink(entry.path);
    // The handler was installed to run once: the default action is back, and
    // the process ends by the signal, as it would have without the handler.
    ::raise(signal);
}

// Installs the handler for each signal that still has its default action; a
// signal the process ignores (as under nohup) or handles itself is left so.
void installRemovalHandler() {
    for (int signal : terminationSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction removal {};
        removal.sa_handler = removePendingTemporaries;
        sigemptyset(&removal.sa_mask);
        for (int other : terminationSignals) sigaddset(&removal.sa_mask, other);
        removal.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &removal, nullptr);
    }
}

// Blocks the terminating signals for its lifetime, so that a temporary file
// and its entry in the table come and go together.
class TerminationSignalsBlocked {
public:
    TerminationSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : terminationSignals) sigaddset(&set, signal);
        ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~TerminationSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
    TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

// Enters a name for removal on a terminating signal; -1 when the table is
// full or the name too long (the file is then removed on every other path
// only). Called with the signals blocked.
int rememberPending(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int slot = 0; slot < static_cast<int>(std::size(pendingTemporaries)); ++slot) {
        PendingTemporary& entry = pendingTemporaries[slot];
        if (entry.used) continue;
        std::memcpy(entry.path, path.c_str(), path.size() + 1);
        entry.used = 1;
        installRemovalHandler();
        return slot;
    }
    return -1;
}

// Called with the signals blocked.
void forgetPending(int& slot) {
    if (slot >= 0) pendingTemporaries[slot].used = 0;
    slot = -1;
}

// The path through which an open file can be given a name.
std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The file that one of the process's standard streams writes, when it is the
// file named: writing there goes into that stream, since replacing the file
// would leave the stream writing into a file nobody can see.
int standardStreamWriting(const struct stat& file) {
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream {};
        if (::fstat(fd, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino) return fd;
    }
    return -1;
}

}  // namespace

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

void appendWholeFile(const std::filesystem::path& path, std::string& bytes) {
    std::size_t size = 0;
    const Descriptor fd(openRegularFile(path, size));
    const std::size_t start = bytes.size();
    bytes.resize(start + size);
    try {
        readExactly(fd.get(), bytes.data() + start, size, path);
    } catch (...) {
        bytes.resize(start);
        throw;
    }
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::string bytes;
    appendWholeFile(path, bytes);
    return bytes;
}

void reserveLarge(std::string& text, std::size_t bytes) {
    text.reserve(text.size() + bytes);
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t first = (begin + largePage - 1) & ~(largePage - 1);
    const std::uintptr_t last = (begin + text.capacity()) & ~(largePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

std::size_t roomForFill(std::size_t bytes) {
    return bytes >= largePage / 4 ? std::max(bytes, largeRegion) : bytes;
}

FileContents::FileContents(const std::filesystem::path& path) {
    const Descriptor fd(openRegularFile(path, size_));
    room_ = roomForFill(size_);
    // Left uninitialised: the read fills every byte.
    data_ = static_cast<char*>(allocateLarge(room_));
    try {
        readExactly(fd.get(), data_, size_, path);
    } catch (...) {
        deallocateLarge(data_, room_);
        throw;
    }
}

FileContents::~FileContents() { deallocateLarge(data_, room_); }

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    AtomicFileWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path, TemporaryFile temporary)
    : path_(std::move(path)), target_(followLinks(path_)) {
    struct stat existing {};
    if (::stat(path_.c_str(), &existing) != 0) {
        // Nothing there (or a link to nothing): the file is made. Any other
        // failure is the path's own, a loop of links among them: replacing
        // one of the links would be wrong.
        if (errno == ENOENT) openTemporary(temporary, -1);
        else error_ = errno;
        return;
    }
    if (S_ISDIR(existing.st_mode)) {
        error_ = EISDIR;
        return;
    }
    if (const int stream = standardStreamWriting(existing); stream >= 0 && S_ISREG(existing.st_mode)) {
        fd_ = ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) error_ = errno;
        return;
    }
    if (!S_ISREG(existing.st_mode)) {
        // A device, pipe or socket is written into, not replaced: it holds no
        // file to lose, and putting a file in place of /dev/null would be wrong.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) error_ = errno;
        return;
    }
    // A file the process may not write is not replaced by a rename in a
    // folder it may write: the same open that writing into the file would
    // need decides, so a read-only file, an immutable one and a read-only
    // file system are refused alike (and, as root, only what root may not
    // write either).
    const int probe = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (probe < 0) {
        error_ = errno;
        return;
    }
    ::close(probe);
    openTemporary(temporary, static_cast<int>(existing.st_mode & 0777));
}

void AtomicFileWriter::openTemporary(TemporaryFile temporary, int keptPermissions) {
    if (temporary == TemporaryFile::unnamedWherePossible) {
        const std::filesystem::path parent = target_.parent_path();
        const std::string folder = parent.empty() ? std::string(1, '.') : parent.string();
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            // The file is given its name through /proc; where that is not
            // mounted, a named file is used instead.
            struct stat linked {};
            if (::stat(procPath(fd_).c_str(), &linked) == 0) {
                mode_ = Mode::unnamed;
                if (keptPermissions >= 0) ::fchmod(fd_, static_cast<mode_t>(keptPermissions));
                return;
            }
            ::close(fd_);
            fd_ = -1;
        }
    }
    mode_ = Mode::named;
    {
        const TerminationSignalsBlocked blocked;
        temporary_ = temporaryTemplate(target_);
        fd_ = ::mkstemp(temporary_.data());
        if (fd_ < 0) {
            error_ = errno;
            temporary_.clear();
            return;
        }
        pendingSlot_ = rememberPending(temporary_);
    }
    // mkstemp creates the file private to its owner: a file that is replaced
    // keeps its permissions, a new one gets the usual mode.
    if (keptPermissions >= 0) {
        ::fchmod(fd_, static_cast<mode_t>(keptPermissions));
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (temporary_.empty()) return;
    const TerminationSignalsBlocked blocked;
    ::unlink(temporary_.c_str());
    forgetPending(pendingSlot_);
    temporary_.clear();
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (error_ != 0 || fd_ < 0) return;
    if (!writeAll(fd_, bytes)) {
        error_ = errno;
        discard();
        return;
    }
    written_ += bytes.size();
    // Starts writing what is written to the disk now, while the run goes on,
    // so that the fsync at commit has little left to wait for. Only a hint: a
    // file system that cannot do it is synced at commit all the same. Each
    // hint sends the disk a request of its own (some tens of microseconds),
    // and the fsync sends what is left: the pieces are hinted at once only
    // when they add up to a few megabytes.
    if (mode_ != Mode::direct && written_ - hinted_ >= hintedBytes) {
        ::sync_file_range(fd_, static_cast<off_t>(hinted_), static_cast<off_t>(written_ - hinted_),
                          SYNC_FILE_RANGE_WRITE);
        hinted_ = written_;
    }
}

// Gives the complete unnamed file a fresh name beside the target. The moment
// it has that name it is entered for removal on a signal, like a named
// temporary file.
void AtomicFileWriter::linkUnnamedIntoPlace() {
    const std::string source = procPath(fd_);
    const TerminationSignalsBlocked blocked;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = freshTemporaryName(target_);
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = std::move(name);
            pendingSlot_ = rememberPending(temporary_);
            return;
        }
        if (errno != EEXIST) {
            error_ = errno;
            return;
        }
    }
    error_ = EEXIST;
}

void AtomicFileWriter::commit() {
    // A pipe or terminal cannot be synced, and needs not be.
    if (error_ == 0 && fd_ >= 0 && mode_ != Mode::direct && ::fsync(fd_) != 0) error_ = errno;
    if (error_ == 0 && mode_ == Mode::unnamed) linkUnnamedIntoPlace();
    if (error_ != 0) {
        discard();
        throw fileError("cannot write", path_, error_);
    }
    const int fd = std::exchange(fd_, -1);
    int err = 0;
    if (::close(fd) != 0) err = errno;
    if (mode_ != Mode::direct) {
        const TerminationSignalsBlocked blocked;
        if (err == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) err = errno;
        if (err != 0) ::unlink(temporary_.c_str());
        forgetPending(pendingSlot_);
        temporary_.clear();
    }
    if (err != 0) throw fileError("cannot write", path_, err);
}

void appendWholeStream(int descriptor, std::size_t limit, std::string_view name, std::string& bytes) {
    constexpr std::size_t chunk = std::size_t{1} << 16;
    const std::size_t start = bytes.size();
    for (;;) {
        const std::size_t read = bytes.size() - start;
        // One byte past the limit is asked for, to tell a stream that ends
        // exactly at the limit from one that goes on.
        const std::size_t room = std::min(chunk, limit - read + 1);
        const std::size_t end = bytes.size();
        bytes.resize(end + room);
        const ssize_t n = ::read(descriptor, bytes.data() + end, room);
        if (n < 0) {
            const int err = errno;
            bytes.resize(end);
            if (err == EINTR) continue;
            if (err == EAGAIN || err == EWOULDBLOCK) {
                awaitInput(descriptor);
                continue;
            }
            throw fileError("cannot read", std::string(name), err);
        }
        bytes.resize(end + static_cast<std::size_t>(n));
        if (n == 0) return;
        if (bytes.size() - start > limit) {
            bytes.resize(start);
            throw std::runtime_error("cannot read " + std::string(name) + ": more than " + std::to_string(limit) +
                                     " bytes, the most an input may hold");
        }
    }
}

}  // namespace common
