#include "platform/AtomicFile.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quiltor {

namespace {

// The temporary file being written, for the interrupt handler; one at a time.
volatile std::sig_atomic_t haveTemporary = 0;
char temporaryPath[PATH_MAX];

extern "C" void RemoveTemporaryAndExit(int signal) {
    if (haveTemporary) {
        ::unlink(temporaryPath);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

[[noreturn]] void CannotCreate(const std::string& path, int code) {
    throw Error(messages::CannotCreateFile(path), code);
}

[[noreturn]] void SaveFailed(int code) {
    throw Error(std::string(messages::kSaveStream), code);
}

// The descriptor that a path names when it names one of this process's open descriptors.
std::optional<int> DescriptorNamed(std::string_view path) {
    if (path == "/dev/stdout") {
        return STDOUT_FILENO;
    }
    if (path == "/dev/stderr") {
        return STDERR_FILENO;
    }
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.starts_with(folder)) {
            const std::string_view number = path.substr(folder.size());
            int fd = -1;
            const auto [end, failure] =
                std::from_chars(number.data(), number.data() + number.size(), fd);
            if (failure == std::errc() && end == number.data() + number.size() && fd >= 0) {
                return fd;
            }
        }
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
    return "." + name.substr(0, kept) + ".XXXXXX";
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

void WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t done = ::write(fd, data.data(), data.size());
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            SaveFailed(errno);
        }
        data.remove_prefix(static_cast<std::size_t>(done));
    }
}

AtomicFile::AtomicFile(const std::string& path, Durability durability)
    : path_(path), durability_(durability) {
    if (const std::optional<int> named = DescriptorNamed(path)) {
        OpenInPlace(::fcntl(*named, F_DUPFD_CLOEXEC, 0));
        return;
    }
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        CannotCreate(path_, EISDIR);
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device, FIFO or socket (/dev/null, a pipe) is written in place: there is no earlier
        // file to keep, and renaming over it would replace it with a plain file.
        OpenInPlace(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC));
        return;
    }
    // Through a symbolic link, the file it points to is the one replaced; the link stays.
    if (exists) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target_ = resolved;
            std::free(resolved);
        }
    }
    if (target_.empty()) {
        target_ = path;
    }
    CreateTemporary(exists, existing.st_mode & 07777);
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
    if (name.empty() || temporary_.size() >= sizeof temporaryPath) {
        CannotCreate(path_, name.empty() ? EISDIR : ENAMETOOLONG);
    }
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        CannotCreate(path_, errno);
    }
    std::memcpy(temporaryPath, temporary_.c_str(), temporary_.size() + 1);
    haveTemporary = 1;
    // mkstemp makes the file private; the document gets the mode of the file it replaces, or
    // the mode any new file would get.
    if (!replacing) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        if (!inPlace_) {
            ::unlink(temporary_.c_str());
        }
    }
    haveTemporary = 0;
}

void AtomicFile::Write(std::string_view data) {
    WriteAll(fd_, data);
}

void AtomicFile::Commit() {
    const int fd = fd_;
    fd_ = -1;
    const bool synced = durability_ == Durability::Synced && !inPlace_;
    const int syncFailure = synced && ::fsync(fd) != 0 ? errno : 0;
    const int closeFailure = ::close(fd) != 0 ? errno : 0;
    if (inPlace_) {
        if (closeFailure != 0) {
            SaveFailed(closeFailure);
        }
        return;
    }
    if (syncFailure != 0 || closeFailure != 0) {
        ::unlink(temporary_.c_str());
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
}

} // namespace quiltor
