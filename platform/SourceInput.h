#pragma once

#include "platform/ByteSource.h"
#include "platform/Error.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quiltor {

// Bytes a picture's file may hold besides its pixels' own data: headers, colour profiles,
// comments and chunks the readers skip.
inline constexpr std::uint64_t kInputSlack = std::uint64_t{16} << 20;

// The most bytes a file of a picture of pixels pixels may hold, at most bytesPerPixel bytes of
// data a pixel besides the slack.
constexpr std::uint64_t InputAllowance(std::uint64_t pixels, unsigned bytesPerPixel) {
    return kInputSlack + pixels * bytesPerPixel;
}

// Sequential bytes for a reader, through a buffer: a source read from its start or, on a stream
// such as a pipe, the bytes the stream kept while its format was told and then the stream itself,
// as the reader asks for them, never kept. A reader bounds it by what its picture can need.
class SourceInput {
public:
    explicit SourceInput(ByteSource& source, SpooledSource* stream = nullptr);

    // Copies up to out.size() bytes; fewer only at the end. Raises as the source does, or the
    // refusal of LimitTo when the input goes on past its limit.
    std::size_t Read(std::span<std::byte> out);
    // At most total bytes from the start are read: a reader that asks for more of an input
    // that has more is refused with refusal, a failure of the picture, not of the medium.
    void LimitTo(std::uint64_t total, Error refusal);
    // Bytes given to the reader so far.
    std::uint64_t Position() const { return fetched_ - (filled_ - at_); }

    // The input's bytes in any order, for a reader that seeks, which then reads through nothing
    // else: a file's where they lie, read only where asked; a stream's read from the stream as far
    // as the furthest byte asked and kept, within the limit, past which a read is refused as Read
    // refuses. A stream's size is asked by reading it to its end, or to the limit past which
    // it is given as the limit.
    ByteSource& RandomAccess() { return randomAccess_; }

private:
    class Seekable final : public ByteSource {
    public:
        explicit Seekable(SourceInput& input) : input_(input) {}
        std::uint64_t Size() const override;
        std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> out) override;

    private:
        SourceInput& input_;
    };

    bool Refill();
    std::size_t Fetch(std::span<std::byte> out);

    ByteSource& source_;
    SpooledSource* stream_;
    std::uint64_t fetched_ = 0; // bytes taken from the source or the stream
    std::uint64_t limit_ = UINT64_MAX;
    std::optional<Error> refusal_;
    std::vector<std::byte> buffer_;
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
    Seekable randomAccess_{*this};
};

} // namespace quiltor
