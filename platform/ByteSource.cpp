#include "platform/ByteSource.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quiltor {

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::span<std::byte> out) {
    if (out.empty() || offset >= bytes_.size()) {
        return 0;
    }
    const std::size_t count = std::min<std::uint64_t>(out.size(), bytes_.size() - offset);
    std::memcpy(out.data(), bytes_.data() + offset, count);
    return count;
}

std::string ReadAll(ByteSource& source) {
    std::string bytes(static_cast<std::size_t>(source.Size()), '\0');
    const std::size_t got = source.ReadAt(0, std::as_writable_bytes(std::span(bytes)));
    bytes.resize(got);
    return bytes;
}

FileSource::FileSource(const std::string& path) {
    // Non-blocking, so that a FIFO named like a picture cannot hang the program; only regular
    // files are read.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        throw Error(messages::CannotOpenFile(path), errno);
    }
    struct stat info {};
    const int statFailure = ::fstat(fd_, &info) != 0 ? errno : 0;
    if (statFailure != 0 || !S_ISREG(info.st_mode)) {
        const int code = statFailure != 0 ? statFailure : S_ISDIR(info.st_mode) ? EISDIR : 0;
        ::close(fd_);
        throw Error(messages::CannotOpenFile(path), code);
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
}

FileSource::~FileSource() {
    ::close(fd_);
}

std::size_t FileSource::ReadAt(std::uint64_t offset, std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got =
            ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Error(std::string(messages::kStreamRead), errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

namespace {
constexpr std::size_t kReaderBuffer = 1 << 20;
}

SequentialReader::SequentialReader(ByteSource& source, std::uint64_t start, std::uint64_t length)
    : source_(source), next_(start), remaining_(length) {}

bool SequentialReader::Refill() {
    if (remaining_ == 0) {
        return false;
    }
    if (buffer_.empty()) {
        buffer_.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(kReaderBuffer, remaining_)));
    }
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), remaining_));
    const std::size_t got = source_.ReadAt(next_, std::span(buffer_.data(), want));
    next_ += got;
    // A source that ends early ends the range: the file was shorter than it claimed.
    remaining_ = got < want ? 0 : remaining_ - got;
    position_ = 0;
    filled_ = got;
    return got > 0;
}

std::size_t SequentialReader::Read(std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        if (position_ == filled_ && !Refill()) {
            break;
        }
        const std::size_t count = std::min(out.size() - done, filled_ - position_);
        std::memcpy(out.data() + done, buffer_.data() + position_, count);
        position_ += count;
        done += count;
    }
    return done;
}

void SequentialReader::Skip(std::size_t count) {
    while (count > 0) {
        if (position_ == filled_ && !Refill()) {
            return;
        }
        const std::size_t step = std::min(count, filled_ - position_);
        position_ += step;
        count -= step;
    }
}

} // namespace quiltor
