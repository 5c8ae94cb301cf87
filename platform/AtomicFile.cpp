#include "platform/AtomicFile.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <cerrno>
#include <csignal>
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
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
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
    // mkstemp makes the file private; a document gets the mode any new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
    haveTemporary = 0;
}

void AtomicFile::Write(std::string_view data) {
    WriteAll(fd_, data);
}

void AtomicFile::Commit() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        ::unlink(temporary_.c_str());
        throw Error(std::string(messages::kSaveStream));
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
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
