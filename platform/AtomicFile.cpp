#include "platform/AtomicFile.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quiltor {

namespace {

// The temporary file being written, for the interrupt handler; one at a time.
volatile std::sig_atomic_t haveTemporary = 0;
char temporaryPath[4096];

extern "C" void RemoveTemporaryAndExit(int signal) {
    if (haveTemporary) {
        ::unlink(temporaryPath);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t done = ::write(fd, data.data(), data.size());
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Error(std::string(messages::kSaveStream));
        }
        data.remove_prefix(static_cast<std::size_t>(done));
    }
}

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        throw Error(messages::CannotCreateFile(path));
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device, FIFO or socket (/dev/null, a pipe) is written in place: there is no earlier
        // file to keep, and renaming over it would replace it with a plain file.
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            throw Error(messages::CannotCreateFile(path));
        }
        inPlace_ = true;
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
    const auto slash = target_.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    temporary_ = dir + "." + name + ".XXXXXX";
    if (name.empty() || temporary_.size() >= sizeof temporaryPath) {
        throw Error(messages::CannotCreateFile(path));
    }
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        throw Error(messages::CannotCreateFile(path));
    }
    std::memcpy(temporaryPath, temporary_.c_str(), temporary_.size() + 1);
    haveTemporary = 1;
    // mkstemp makes the file private; the document gets the mode of the file it replaces, or
    // the mode any new file would get.
    mode_t mode = existing.st_mode & 07777;
    if (!exists) {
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
    if (inPlace_) {
        if (::close(fd) != 0) {
            throw Error(std::string(messages::kSaveStream));
        }
        return;
    }
    if (::close(fd) != 0) {
        ::unlink(temporary_.c_str());
        throw Error(std::string(messages::kSaveStream));
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ::unlink(temporary_.c_str());
        throw Error(messages::CannotCreateFile(path_));
    }
}

void RemoveTemporaryFilesOnInterrupt() {
    std::signal(SIGINT, RemoveTemporaryAndExit);
    std::signal(SIGTERM, RemoveTemporaryAndExit);
    std::signal(SIGHUP, RemoveTemporaryAndExit);
}

} // namespace quiltor
