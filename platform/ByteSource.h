#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quiltor {

// Random access to the bytes of a file or a buffer. Reads past the end return fewer bytes; a
// failure of the medium raises quiltor::Error ("Stream read error").
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads up to out.size() bytes at offset; returns how many were read.
    virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> out) = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::byte> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> out) override;

private:
    std::span<const std::byte> bytes_;
};

// An open regular file. Opening anything else, or a file that cannot be opened, raises
// "Cannot open file %s" with the path as given.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::string& path);
    // The rest of a regular file open on fd from where it stands; the source has a descriptor
    // of its own.
    static std::unique_ptr<FileSource> FromDescriptor(int fd);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> out) override;

private:
    FileSource() = default;

    int fd_ = -1;
    std::uint64_t start_ = 0; // where the source begins in the file
    std::uint64_t size_ = 0;
};

// The bytes of a stream such as a pipe, read from its descriptor only as far as asked and kept
// for reading in any order: in memory while they are few, in an unnamed temporary file beyond.
class SpooledSource final : public ByteSource {
public:
    explicit SpooledSource(int fd);
    ~SpooledSource() override;
    SpooledSource(const SpooledSource&) = delete;
    SpooledSource& operator=(const SpooledSource&) = delete;

    // Reads from the stream until the source holds size bytes or the stream ends. Raises
    // "Stream read error" when the stream or the temporary file fails.
    void ReadUpTo(std::uint64_t size);

    // Reads the stream's next bytes, past those the source keeps, without keeping them; 0 at
    // the end. For a reader that takes the rest front to back: ReadUpTo is not used after it.
    std::size_t ReadOnward(std::span<std::byte> out);
    // From any thread: a read waiting for the stream, and every read after, fails with "Stream
    // read error" at once, so that a reader blocked on a stalled pipe can be stopped.
    void Cancel();

    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> out) override;

private:
    void Keep(std::span<const std::byte> bytes);
    void WriteToSpool(std::span<const std::byte> bytes);
    // read() on the stream once it has bytes, or the read is cancelled.
    ssize_t ReadStream(std::span<std::byte> out);

    int fd_;
    int cancelled_ = -1; // an event, readable once cancelled
    bool ended_ = false;
    std::uint64_t size_ = 0;
    std::string memory_;
    int spool_ = -1; // the temporary file, once the bytes outgrow memory
    std::vector<std::byte> readBuffer_;
};

// The bytes on a descriptor such as standard input: a regular file is read where it lies from
// where it stands; anything else is spooled as it is read, and stream then points at it.
struct DescriptorSource {
    std::unique_ptr<ByteSource> source;
    SpooledSource* stream = nullptr;
};
DescriptorSource OpenDescriptor(int fd);

// Every byte of a source; raises as the source's reads do.
std::string ReadAll(ByteSource& source);

// Sequential reading of the range [start, start + length) of a source, through a buffer, for
// decoders that walk pixel data from front to back.
class SequentialReader {
public:
    SequentialReader(ByteSource& source, std::uint64_t start, std::uint64_t length);

    // Copies up to out.size() bytes; fewer only at the end of the range.
    std::size_t Read(std::span<std::byte> out);
    // The next byte, or -1 at the end of the range.
    int Next() {
        if (position_ == filled_ && !Refill()) {
            return -1;
        }
        return static_cast<int>(buffer_[position_++]);
    }
    void Skip(std::size_t count);

private:
    bool Refill();

    ByteSource& source_;
    std::uint64_t next_;      // offset in the source of the next refill
    std::uint64_t remaining_; // bytes of the range not yet in the buffer
    std::vector<std::byte> buffer_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
};

} // namespace quiltor
