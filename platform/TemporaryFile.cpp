/*
 * Keeps bulky data in a nameless file and reads it back from any offset. The constructor opens fd_
 * or throws, so a finished object has a descriptor to work with. ReadAt uses pread, which leaves
 * the file position alone, so reads may come between appends. System errors end in Failed, which
 * throws.
 */
#include "platform/TemporaryFile.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quiltor {

int UnnamedTemporaryFile() {
    const std::string where = TemporaryFolder();
    const int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    // File systems without unnamed files: a named one, removed at once.
    std::string name = where + "/quiltor-spool.XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) {
        ::unlink(name.c_str());
    }
    return named;
}

TemporaryFile::TemporaryFile(std::string what) : what_(std::move(what)) {
    fd_ = UnnamedTemporaryFile();
    if (fd_ < 0) {
        Failed(errno);
    }
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void TemporaryFile::Append(std::span<const std::byte> bytes) {
    if (const int error = WriteAllOrErrno(fd_, bytes.data(), bytes.size())) {
        Failed(error);
    }
}

void TemporaryFile::ReadAt(std::uint64_t offset, std::span<std::byte> out) const {
    while (!out.empty()) {
        const ssize_t got = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
        // A count of 0 means the file ends before out is filled, which is reported as EIO; a call
        // interrupted by a signal is simply repeated.
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            Failed(got < 0 ? errno : EIO);
        }
        out = out.subspan(static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
}

void TemporaryFile::Failed(int code) const {
    throw Error("Cannot keep " + what_ + " in TMPDIR, " + TemporaryFolder(), code);
}

} // namespace quiltor
