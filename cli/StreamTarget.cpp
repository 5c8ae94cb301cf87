#include "cli/StreamTarget.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cstring>

namespace quiltor::cli {

namespace {

// A bar is drawn only for work that has taken longer than this, and then at most this often.
constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

} // namespace

Progress::Progress(std::FILE* out, std::string name, int rows, bool enabled)
    : out_(out), name_(std::move(name)), rows_(rows), enabled_(enabled), start_(Clock::now()) {}

Progress::~Progress() {
    if (drawn_) {
        std::fprintf(out_, "\r\033[K");
        std::fflush(out_);
    }
}

void Progress::Row(int row) {
    if (!enabled_ || rows_ <= 0) {
        return;
    }
    const auto now = Clock::now();
    if (now - start_ < kQuietStart || (drawn_ && now - lastDraw_ < kRedrawEvery)) {
        return;
    }
    lastDraw_ = now;
    drawn_ = true;
    constexpr int kWidth = 30;
    const int percent = static_cast<int>(std::int64_t{row} * 100 / rows_);
    const int filled = percent * kWidth / 100;
    std::fprintf(out_, "\r%s [%.*s%*s] %3d%%", name_.c_str(), filled,
                 "##############################", kWidth - filled, "", percent);
    std::fflush(out_);
}

StreamTarget::StreamTarget(PictureRows& picture, int fd, std::string topRow, Progress& progress)
    : picture_(picture), fd_(fd), topRow_(std::move(topRow)), progress_(progress) {}

std::span<char> StreamTarget::TextSpace(std::size_t atLeast) {
    if (capacity_ - used_ < atLeast) {
        Flush();
    }
    if (capacity_ < atLeast || capacity_ == 0) {
        // Left uninitialised: every byte handed out is written before it is used.
        capacity_ = std::max(atLeast, kFlushAt + (kFlushAt >> 2));
        buffer_.reset(new char[capacity_]);
    }
    return {buffer_.get() + used_, capacity_ - used_};
}

void StreamTarget::TextDone(std::size_t bytes) {
    used_ += bytes;
    if (used_ >= kFlushAt) {
        Flush();
    }
}

void StreamTarget::Flush() {
    WriteAll(fd_, std::string_view(buffer_.get(), used_));
    used_ = 0;
}

} // namespace quiltor::cli
