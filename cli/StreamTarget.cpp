/*
 * Gathers the document's text in a buffer and writes it to a descriptor in large pieces, while a
 * progress line is redrawn on a terminal. A writer asks TextSpace for room, fills it and reports
 * the bytes through TextDone; Finished sends the rest.
 */
#include "cli/StreamTarget.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cstring>

namespace quiltor::cli {

namespace {

// A bar is redrawn at most this often.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

} // namespace

Progress::Progress(std::FILE* out, std::string name, int rows, bool enabled,
                   Clock::duration quietStart)
    : out_(out), name_(std::move(name)), rows_(rows), enabled_(enabled), quietStart_(quietStart),
      start_(Clock::now()) {}

Progress::~Progress() {
    if (drawn_) {
        // Back to the first column and erase to the end of the line, so that later output starts
        // on a clean line.
        std::fprintf(out_, "\r\033[K");
        std::fflush(out_);
    }
}

void Progress::Row(int row) {
    if (rows_ > 0) {
        Stage({}, row, rows_);
    }
}

void Progress::Stage(std::string_view stage, int done, int total) {
    // A new step is shown at once, once the quiet start is over; its progress ten times a
    // second.
    const bool newStage = stage != lastStage_;
    if (newStage) {
        lastStage_ = stage;
    }
    // A new stage skips the tenth-of-a-second wait only if a bar has been drawn already; before
    // that, the quiet start holds for it too.
    if (!enabled_ || !(Due() || (newStage && drawn_))) {
        return;
    }
    Draw(stage, done, total);
}

bool Progress::Due() {
    const auto now = Clock::now();
    return now - start_ >= quietStart_ && (!drawn_ || now - lastDraw_ >= kRedrawEvery);
}

void Progress::Draw(std::string_view stage, int done, int total) {
    lastDraw_ = Clock::now();
    drawn_ = true;
    std::fprintf(out_, "\r\033[K%s", name_.c_str());
    if (!stage.empty()) {
        std::fprintf(out_, ": %.*s", static_cast<int>(stage.size()), stage.data());
    }
    if (total > 0) {
        constexpr int kWidth = 30;
        const int percent =
            static_cast<int>(std::int64_t{std::clamp(done, 0, total)} * 100 / total);
        const int filled = percent * kWidth / 100;
        std::fprintf(out_, " [%.*s%*s] %3d%%", filled, "##############################",
                     kWidth - filled, "", percent);
    }
    std::fflush(out_);
}

StreamTarget::StreamTarget(PictureRows& picture, int fd, std::string topRow, Progress& progress)
    : picture_(picture), fd_(fd), topRow_(std::move(topRow)), progress_(progress) {}

std::span<char> StreamTarget::TextSpace(std::size_t atLeast) {
    if (capacity_ - used_ < atLeast) {
        Flush();
    }
    // Too small a buffer has just been flushed above, so replacing it loses no text. The usual
    // size is a quarter over the flush mark, which leaves at least 256 KiB free after a TextDone
    // that did not flush.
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
