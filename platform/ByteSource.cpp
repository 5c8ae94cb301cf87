/*
 * Gives memory, regular files and streams the same random-access reading, and lays a buffered
 * front-to-back reader over them. OpenDescriptor picks the kind: a regular file is read in place
 * with pread, anything else goes through SpooledSource, which pulls bytes by ReadStream, stores
 * them by Keep and serves them again by ReadAt. Once the kept bytes would pass kSpoolInMemory they
 * move to a temporary file and stay there. A spooled source serves only what ReadUpTo has already
 * pulled, so that call comes before ReadAt, and ReadOnward comes last.
 */
#include "platform/ByteSource.h"

#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/TemporaryFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quiltor {

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::span<std::byte> out) {
    // The offset test also keeps the subtraction below from wrapping. With 10 bytes held, a read
    // of 4 at offset 8 copies 2, and one at offset 10 copies none.
    if (out.empty() || offset >= bytes_.size()) {
        return 0;
    }
    const std::size_t count = std::min<std::uint64_t>(out.size(), bytes_.size() - offset);
    std::memcpy(out.data(), bytes_.data() + offset, count);
    return count;
}

DescriptorSource OpenDescriptor(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        return {FileSource::FromDescriptor(fd), nullptr};
    }
    auto stream = std::make_unique<SpooledSource>(fd);
    SpooledSource* spooled = stream.get();
    return {std::move(stream), spooled};
}

std::string ReadAll(ByteSource& source) {
    // Size() of a spooled source counts only the bytes pulled so far, so its caller runs ReadUpTo
    // first to get more. The string shrinks afterwards if the read comes up short.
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
    // errno is saved here because close() may change it before the throw. A throwing constructor
    // gets no destructor call, so each failing path closes fd_ itself.
    const int statFailure = ::fstat(fd_, &info) != 0 ? errno : 0;
    if (statFailure != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd_);
        throw Error(messages::CannotOpenFile(path), statFailure != 0 ? statFailure : EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        // A pipe or a device has no size and cannot be read at will.
        ::close(fd_);
        throw Error::Because(messages::CannotOpenFile(path), "not a regular file");
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
}

std::unique_ptr<FileSource> FileSource::FromDescriptor(int fd) {
    std::unique_ptr<FileSource> source(new FileSource);
    // The duplicate shares its file position with fd, but pread neither uses nor moves it, so
    // reads here leave the caller's position alone.
    source->fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    struct stat info {};
    if (source->fd_ < 0 || ::fstat(source->fd_, &info) != 0) {
        throw Error(std::string(messages::kStreamRead), errno);
    }
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // A position past the end is clamped to the size, leaving an empty source. At position 30 of a
    // 100-byte file, start_ is 30 and size_ 70; at 120 they are 100 and 0.
    source->start_ = at > 0 ? std::min(static_cast<std::uint64_t>(at), size) : 0;
    source->size_ = size - source->start_;
    return source;
}

FileSource::~FileSource() {
    ::close(fd_);
}

namespace {

// Reads up to out.size() bytes at offset of a file, fewer only at its end.
std::size_t ReadFileAt(int fd, std::uint64_t offset, std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got =
            ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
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

// Bytes a spooled stream keeps in memory; more go to a temporary file.
constexpr std::size_t kSpoolInMemory = std::size_t{16} << 20;

// A failure to keep standard input's bytes in a temporary file: a write, in a folder the user
// chooses through TMPDIR, never a read of the stream.
[[noreturn]] void SpoolFailed(std::string_view what) {
    throw Error("Cannot " + std::string(what) + " standard input's copy in TMPDIR, " +
                    TemporaryFolder(),
                errno);
}

} // namespace

std::size_t FileSource::ReadAt(std::uint64_t offset, std::span<std::byte> out) {
    if (offset >= size_) {
        return 0;
    }
    // size_ was fixed at opening, so bytes appended to the file later are not served.
    return ReadFileAt(
        fd_, start_ + offset,
        out.first(static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset))));
}

// fd stays the caller's: the destructor closes only the spool and the event, so fd has to stay
// open while the source reads from it.
SpooledSource::SpooledSource(int fd) : fd_(fd), cancelled_(::eventfd(0, EFD_CLOEXEC)) {}

SpooledSource::~SpooledSource() {
    if (spool_ >= 0) {
        ::close(spool_);
    }
    if (cancelled_ >= 0) {
        ::close(cancelled_);
    }
}

void SpooledSource::Cancel() {
    if (cancelled_ >= 0) {
        const std::uint64_t one = 1;
        // The counter is never read back, so the event stays readable and ReadStream fails on
        // every later call too.
        [[maybe_unused]] const ssize_t written = ::write(cancelled_, &one, sizeof one);
    }
}

ssize_t SpooledSource::ReadStream(std::span<std::byte> out) {
    pollfd waits[] = {{.fd = fd_, .events = POLLIN, .revents = 0},
                      {.fd = cancelled_, .events = POLLIN, .revents = 0}};
    const nfds_t count = cancelled_ >= 0 ? 2 : 1;
    while (::poll(waits, count, -1) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // Tested before the read, so cancelling wins even when the stream has bytes ready.
    if ((waits[1].revents & POLLIN) != 0) {
        errno = ECANCELED;
        return -1;
    }
    return ::read(fd_, out.data(), out.size());
}

void SpooledSource::ReadUpTo(std::uint64_t size) {
    // One buffer for every call, taken at the first: a bitmap's header comes in a few calls.
    std::vector<std::byte>& chunk = readBuffer_;
    if (chunk.empty()) {
        chunk.resize(std::size_t{1} << 16);
    }
    while (!ended_ && size_ < size) {
        // Never takes more than asked: what follows stays in the stream for ReadOnward. With size
        // 100000 on an empty source, the first read asks for 65536 bytes and, if that is filled,
        // the next for 34464.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - size_));
        const ssize_t got = ReadStream(std::span(chunk).first(want));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw Error(std::string(messages::kStreamRead), errno);
        }
        ended_ = got == 0;
        Keep(std::span(chunk).first(static_cast<std::size_t>(got)));
    }
}

std::size_t SpooledSource::ReadOnward(std::span<std::byte> out) {
    // An empty out must not reach read(): its 0 would be taken for the end of the stream.
    // Otherwise one successful read ends the loop, so the result may be shorter than out before
    // the end.
    while (!ended_ && !out.empty()) {
        const ssize_t got = ReadStream(out);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw Error(std::string(messages::kStreamRead), errno);
        }
        ended_ = got == 0;
        return static_cast<std::size_t>(got);
    }
    return 0;
}

void SpooledSource::Keep(std::span<const std::byte> bytes) {
    // Exactly 16 MiB still stays in memory; the first byte beyond moves everything to the file, in
    // stream order, before the new bytes follow.
    if (spool_ < 0 && memory_.size() + bytes.size() > kSpoolInMemory) {
        spool_ = UnnamedTemporaryFile();
        if (spool_ < 0) {
            SpoolFailed("make");
        }
        WriteToSpool(std::as_bytes(std::span(memory_)));
        std::string().swap(memory_);
    }
    if (spool_ >= 0) {
        WriteToSpool(bytes);
    } else {
        memory_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    size_ += bytes.size();
}

void SpooledSource::WriteToSpool(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        // Writes go at the file's own position, which the pread calls of ReadAt do not move, so
        // reading and spooling can alternate.
        const ssize_t done = ::write(spool_, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0) {
            SpoolFailed("write");
        }
        bytes = bytes.subspan(static_cast<std::size_t>(done));
    }
}

std::size_t SpooledSource::ReadAt(std::uint64_t offset, std::span<std::byte> out) {
    if (spool_ >= 0) {
        return ReadFileAt(spool_, offset, out);
    }
    MemorySource memory(std::as_bytes(std::span(memory_)));
    return memory.ReadAt(offset, out);
}

namespace {
constexpr std::size_t kReaderBuffer = 1 << 20;
}

SequentialReader::SequentialReader(ByteSource& source, std::uint64_t start, std::uint64_t length)
    : source_(source), next_(start), remaining_(length) {}

// Overwrites the buffer from its start, so it may run only when position_ has reached filled_. A
// range of 2500000 bytes from a long enough source comes in refills of 1048576, 1048576 and
// 402848.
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
    // Skipped bytes are still fetched through the buffer; skipping past the end of the range just
    // stops there.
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
