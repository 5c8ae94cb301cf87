#include "platform/SourceInput.h"

#include <algorithm>
#include <cstring>

namespace quiltor {

namespace {
// Large enough that giflib's reads of one and 255 bytes cost no system call each.
constexpr std::size_t kInputBuffer = 64 * 1024;
} // namespace

SourceInput::SourceInput(ByteSource& source, SpooledSource* stream)
    : source_(source), stream_(stream) {}

void SourceInput::LimitTo(std::uint64_t total, Error refusal) {
    limit_ = total;
    refusal_.emplace(std::move(refusal));
}

std::size_t SourceInput::Read(std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        if (at_ == filled_ && !Refill()) {
            break;
        }
        const std::size_t count = std::min(out.size() - done, filled_ - at_);
        std::memcpy(out.data() + done, buffer_.data() + at_, count);
        at_ += count;
        done += count;
    }
    return done;
}

bool SourceInput::Refill() {
    if (buffer_.empty()) {
        buffer_.resize(kInputBuffer);
    }
    at_ = 0;
    filled_ = 0;
    if (fetched_ >= limit_) {
        // The limit reached: the end of the input is fine, more of it is not.
        std::byte probe[1];
        if (Fetch(probe) > 0 && refusal_) {
            throw *refusal_;
        }
        return false;
    }
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kInputBuffer, limit_ - fetched_));
    filled_ = Fetch(std::span(buffer_).first(want));
    return filled_ > 0;
}

std::size_t SourceInput::Fetch(std::span<std::byte> out) {
    // A stream's kept bytes first, then the stream itself, each byte read once.
    const bool onward = stream_ != nullptr && fetched_ >= stream_->Size();
    const std::size_t got = onward ? stream_->ReadOnward(out) : source_.ReadAt(fetched_, out);
    fetched_ += got;
    return got;
}

std::uint64_t SourceInput::Seekable::Size() const {
    SpooledSource* stream = input_.stream_;
    if (stream == nullptr) {
        return input_.source_.Size();
    }
    // A stream's size is known once it is read to its end; one that goes on past the limit is
    // as large as the limit, as far as the reader may go.
    const std::uint64_t limit = input_.limit_;
    stream->ReadUpTo(limit == UINT64_MAX ? limit : limit + 1);
    return std::min(stream->Size(), limit);
}

std::size_t SourceInput::Seekable::ReadAt(std::uint64_t offset, std::span<std::byte> out) {
    SpooledSource* stream = input_.stream_;
    if (stream == nullptr) {
        return input_.source_.ReadAt(offset, out);
    }
    const std::uint64_t limit = input_.limit_;
    const bool past = offset > limit || out.size() > limit - offset;
    // A read past the limit first tells whether the stream goes on past it.
    stream->ReadUpTo(past ? (limit == UINT64_MAX ? limit : limit + 1) : offset + out.size());
    if (past && stream->Size() > limit && input_.refusal_) {
        throw *input_.refusal_;
    }
    return stream->ReadAt(offset, out);
}

} // namespace quiltor
