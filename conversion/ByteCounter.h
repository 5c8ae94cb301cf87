#pragma once

#include "conversion/PictureSource.h"
#include "conversion/TableTarget.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace quiltor::conversion {

// The writers' target that keeps none of the text: it counts the bytes of the page a picture
// makes, and stops the writer with OverLimit as soon as they pass a limit, or with Cancelled soon
// after another thread sets the flag given.
class ByteCounter final : public SavedTextTarget {
public:
    struct OverLimit {};
    struct Cancelled {};

    explicit ByteCounter(PictureSource& picture, std::uint64_t limit = UINT64_MAX,
                         const std::atomic<bool>* cancelled = nullptr)
        : picture_(picture), limit_(limit), cancelled_(cancelled) {}

    int PictureWidth() const override { return picture_.Width(); }
    int PictureHeight() const override { return picture_.Height(); }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        StopWhenCancelled();
        picture_.ReadRow(y, firstColumn, out);
    }
    std::string TopRowText() override { return {}; }
    void ColumnProgress(int) override {}
    void RowProgress(int) override {}
    void Finished() override {}
    // A few kilobytes at a time, so that a count stops soon after it passes the limit.
    std::span<char> TextSpace(std::size_t atLeast) override {
        if (room_.size() < atLeast) {
            room_.resize(std::max(atLeast, kRoom));
        }
        return room_;
    }
    void TextDone(std::size_t bytes) override {
        bytes_ += bytes;
        if (bytes_ > limit_) {
            throw OverLimit{};
        }
        StopWhenCancelled();
    }

    std::uint64_t Bytes() const { return bytes_; }

private:
    static constexpr std::size_t kRoom = 4096;

    void StopWhenCancelled() const {
        if (cancelled_ != nullptr && cancelled_->load(std::memory_order_relaxed)) {
            throw Cancelled{};
        }
    }

    PictureSource& picture_;
    std::uint64_t limit_;
    const std::atomic<bool>* cancelled_;
    std::uint64_t bytes_ = 0;
    std::vector<char> room_;
};

} // namespace quiltor::conversion
