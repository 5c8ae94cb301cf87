#include "platform/AtomicFile.h"

#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/ThrowawayFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quiltor {

namespace {

// The temporary file being written, for the interrupt handler, which may run on any thread; one
// at a time. Published with release once the path is complete, read with acquire.
std::atomic<const char*> temporaryPath{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void RemoveTemporaryAndExit(int signal) {
    if (const char* path = temporaryPath.load(std::memory_order_acquire)) {
        ::unlink(path);
    }
    RemoveThrowawayFolderNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Replaces pattern's last six characters with random letters and digits; false when the system
// gives no random bytes.
bool RandomiseEnding(std::string& pattern) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        return false;
    }
    for (std::size_t i = 0; i < sizeof random; ++i) {
        pattern[pattern.size() - sizeof random + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    }
    return true;
}

constexpr int kNameTries = 100;

// Creates a file of a new name from pattern, its last six characters replaced, as mkstemp does,
// but with the mode given, less the umask as the kernel applies it to any new file.
int CreateUnique(std::string& pattern, mode_t mode) {
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        if (!RandomiseEnding(pattern)) {
            return -1;
        }
        const int fd =
            ::open(pattern.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// How long a FIFO may wait for its reader: 100 tries 10 ms apart.
constexpr int kFifoReaderTries = 100;
constexpr useconds_t kFifoReaderWait = 10000;

[[noreturn]] void CannotCreate(const std::string& path, int code) {
    throw Error(messages::CannotCreateFile(path), code);
}

[[noreturn]] void SaveFailed(int code) {
    throw Error(std::string(messages::kSaveStream), code);
}

// A writable descriptor of this process open on the file st describes, such as standard output
// when the path is /dev/stdout or /proc/self/fd/1 in any spelling, or a link to one of them.
std::optional<int> WritableDescriptorOn(const struct stat& st) {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return std::nullopt;
    }
    std::optional<int> found;
    while (const dirent* entry = ::readdir(folder)) {
        int fd = -1;
        const std::string_view name = entry->d_name;
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc() ||
            fd == ::dirfd(folder)) {
            continue;
        }
        struct stat open {};
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && ::fstat(fd, &open) == 0 &&
            open.st_dev == st.st_dev && open.st_ino == st.st_ino) {
            found = fd;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

// Where a symbolic link that leads nowhere yet points, followed link by link; none for a loop
// or a link that cannot be read.
std::optional<std::string> DanglingTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            return std::nullopt;
        }
        target.resize(static_cast<std::size_t>(length));
        const auto slash = path.rfind('/');
        path = target.front() == '/' || slash == std::string::npos
                   ? target
                   : path.substr(0, slash + 1) + target;
    }
    return std::nullopt;
}

// Folder and name of a path; the folder "" for a bare name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {"", path};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// ".NAME.XXXXXX", the name cut short where the whole would be longer than the folder allows.
std::string TemporaryName(const std::string& folder, const std::string& name) {
    long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (most <= 0) {
        most = NAME_MAX;
    }
    constexpr std::size_t kAdded = 8; // "." before, ".XXXXXX" after
    const std::size_t kept =
        std::min(name.size(), static_cast<std::size_t>(std::max<long>(most, kAdded + 1)) - kAdded);
    std::string temporary;
    temporary.reserve(kept + kAdded);
    temporary.append(".").append(name, 0, kept).append(".XXXXXX");
    return temporary;
}

void SyncFolderOf(const std::string& path) {
    // Best effort: some file systems cannot sync a folder, and the file is in place already.
    const std::string folder = SplitPath(path).first;
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

int WriteAllOrErrno(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = ::write(fd, at, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        at += done;
        size -= static_cast<std::size_t>(done);
    }
    return 0;
}

void WriteAll(int fd, std::string_view data) {
    if (const int error = WriteAllOrErrno(fd, data.data(), data.size())) {
        SaveFailed(error);
    }
}

AtomicFile::AtomicFile(const std::string& path, Durability durability)
    : path_(path), durability_(durability) {
    // What the path opens decides, never how it is spelt.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) != 0) {
        // Any other failure (a link the kernel refuses to follow, a folder that cannot be
        // searched) says nothing of what is there, and a guess could replace a stranger's file.
        if (errno != ENOENT) {
            CannotCreate(path_, errno);
        }
        // Nothing there yet, or a link to nothing yet: the file goes where the link points.
        const std::optional<std::string> target = DanglingTarget(path);
        if (!target) {
            CannotCreate(path_, ELOOP);
        }
        target_ = *target;
        CreateTemporary(false, 0);
        return;
    }
    if (S_ISDIR(existing.st_mode)) {
        CannotCreate(path_, EISDIR);
    }
    if (const std::optional<int> open = WritableDescriptorOn(existing)) {
        // A file the program writes already (/dev/stdout >> pages.html) is written through
        // that descriptor, appending where it appends.
        OpenInPlace(::fcntl(*open, F_DUPFD_CLOEXEC, 0));
        return;
    }
    if (!S_ISREG(existing.st_mode)) {
        // A device, FIFO or socket (/dev/null, a pipe) is written in place: there is no earlier
        // file to keep, and renaming over it would replace it with a plain file.
        OpenDeviceInPlace(existing);
        return;
    }
    // Through a symbolic link, the file it points to is the one replaced; the link stays. A
    // file whose path cannot be worked out (one deleted while open elsewhere) is not replaced.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        CannotCreate(path_, errno);
    }
    target_ = resolved;
    std::free(resolved);
    CreateTemporary(true, existing.st_mode & 07777);
}

void AtomicFile::OpenDeviceInPlace(const struct stat& existing) {
    if (!S_ISFIFO(existing.st_mode)) {
        OpenInPlace(::open(path_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC));
        return;
    }
    // A FIFO nobody reads would hold the program up for ever: a reader is given a moment to
    // come (one started just before, say), then the FIFO is refused. Writes wait as usual.
    int fd = -1;
    for (int tries = 0; tries < kFifoReaderTries; ++tries) {
        fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO) {
            break;
        }
        ::usleep(kFifoReaderWait);
    }
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    OpenInPlace(fd);
}

void AtomicFile::OpenInPlace(int fd) {
    if (fd < 0) {
        CannotCreate(path_, errno);
    }
    fd_ = fd;
    inPlace_ = true;
}

void AtomicFile::CreateTemporary(bool replacing, unsigned mode) {
    const auto [folder, name] = SplitPath(target_);
    temporary_ = folder + TemporaryName(folder, name);
    if (name.empty() || temporary_.size() >= PATH_MAX) {
        CannotCreate(path_, name.empty() ? EISDIR : ENAMETOOLONG);
    }
    // A new document gets the mode any new file would get; one that replaces a file gets that
    // file's mode, given once the temporary is private to us.
    const mode_t initial = replacing ? 0600 : 0666;
    fd_ = CreateUnnamed(folder, initial);
    if (fd_ < 0) {
        fd_ = CreateUnique(temporary_, initial);
        if (fd_ < 0) {
            CannotCreate(path_, errno);
        }
        temporaryPath.store(temporary_.c_str(), std::memory_order_release);
    }
    if (replacing) {
        ::fchmod(fd_, mode);
    }
}

int AtomicFile::CreateUnnamed(const std::string& folder, mode_t mode) {
    // A file without a name until it is complete: a program killed while writing it (SIGKILL,
    // the OOM killer) leaves nothing behind. It is named at the end through /proc; on a file
    // system that cannot make such files, or a system without /proc, it has a hidden name from
    // the start instead.
    if (::access("/proc/self/fd", X_OK) != 0) {
        return -1;
    }
    const int fd = ::open(folder.empty() ? "." : folder.c_str(),
                          O_TMPFILE | O_WRONLY | O_NOCTTY | O_CLOEXEC, mode);
    unnamed_ = fd >= 0;
    return fd;
}

int AtomicFile::NameUnnamed(int fd) {
    // Linked under a hidden name of its own beside the target, then renamed over it, so that an
    // earlier file is replaced in one step.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        if (!RandomiseEnding(temporary_)) {
            return errno;
        }
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            temporaryPath.store(temporary_.c_str(), std::memory_order_release);
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        if (!inPlace_ && !unnamed_) {
            temporaryPath.store(nullptr, std::memory_order_release);
            ::unlink(temporary_.c_str());
        }
    }
    temporaryPath.store(nullptr, std::memory_order_release);
}

void AtomicFile::Write(std::string_view data) {
    WriteAll(fd_, data);
}

void AtomicFile::Commit() {
    const int fd = fd_;
    fd_ = -1;
    const bool synced = durability_ == Durability::Synced && !inPlace_;
    const int syncFailure = synced && ::fsync(fd) != 0 ? errno : 0;
    const int nameFailure = syncFailure == 0 && unnamed_ ? NameUnnamed(fd) : 0;
    const int closeFailure = ::close(fd) != 0 ? errno : 0;
    if (inPlace_) {
        if (closeFailure != 0) {
            SaveFailed(closeFailure);
        }
        return;
    }
    if (syncFailure != 0 || nameFailure != 0 || closeFailure != 0) {
        if (!unnamed_ || (syncFailure == 0 && nameFailure == 0)) {
            ::unlink(temporary_.c_str());
        }
        if (nameFailure != 0) {
            CannotCreate(path_, nameFailure);
        }
        SaveFailed(syncFailure != 0 ? syncFailure : closeFailure);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary_.c_str());
        CannotCreate(path_, code);
    }
    if (synced) {
        SyncFolderOf(target_);
    }
}

void SetUpSignalsForSaving() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            continue;
        }
        std::signal(signal, RemoveTemporaryAndExit);
    }
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace quiltor
