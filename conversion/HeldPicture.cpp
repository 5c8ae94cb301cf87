/*
 * Copies a picture out of its source in the constructor, into pixels_ when it is small enough and
 * otherwise through window_ into a temporary file, then answers ReadRow from that copy alone.
 * Whether file_ is set tells the two cases apart. In the file's case window_ first gathers pixels
 * for writing and later holds the stretch last loaded, so ReadRow changes state and calls must not
 * overlap.
 */
#include "conversion/HeldPicture.h"

#include <algorithm>
#include <cstring>

namespace quiltor::conversion {

namespace {

// Rows are read from the source this many pixels at a time.
constexpr int kPiecePixels = 1 << 16;

} // namespace

HeldPicture::HeldPicture(PictureSource& source, std::int64_t mostInMemory)
    : width_(source.Width()), height_(source.Height()) {
    const std::size_t width = Offset(1, 0);
    // Multiplied in 64 bits, as the product of two ints could overflow.
    if (std::int64_t{width_} * height_ <= mostInMemory) {
        pixels_.resize(width * static_cast<std::size_t>(height_));
        for (int y = 0; y < height_; ++y) {
            source.ReadRow(y, 0, std::span(pixels_).subspan(Offset(y, 0), width));
        }
        return;
    }
    Spill(source);
}

// A piece of a row at a time, a row of a pixel as well as one of 2^28, written and read back a
// window of many rows at a time.
void HeldPicture::Spill(PictureSource& source) {
    file_.emplace("the picture's copy");
    window_.resize(kWindowPixels);
    std::size_t held = 0;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_;) {
            // Never 0: a full window is written out and held reset before the next piece.
            const int count =
                std::min({kPiecePixels, width_ - x, static_cast<int>(window_.size() - held)});
            source.ReadRow(y, x, std::span(window_).subspan(held, static_cast<std::size_t>(count)));
            held += static_cast<std::size_t>(count);
            x += count;
            if (held == window_.size()) {
                file_->Append(std::as_bytes(std::span(window_)));
                held = 0;
            }
        }
    }
    file_->Append(std::as_bytes(std::span(window_).first(held)));
    // window_ still has pixels from the writing; an empty range makes the first windowed read load
    // from the file.
    windowStart_ = windowEnd_ = 0;
}

void HeldPicture::ReadRow(int y, int firstColumn, std::span<Colour> out) {
    if (!file_) {
        const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(Offset(y, firstColumn));
        std::copy(row, row + static_cast<std::ptrdiff_t>(out.size()), out.begin());
        return;
    }
    const std::size_t start = Offset(y, firstColumn);
    if (out.size() > window_.size()) {
        file_->ReadAt(start * sizeof(Colour), std::as_writable_bytes(out));
        return;
    }
    // With rows of 1000 pixels, a window loaded at 0 ends at 262144, so row 262, from 262000 to
    // 263000, loads it again from 262000.
    if (start < windowStart_ || start + out.size() > windowEnd_) {
        const std::size_t total = Offset(height_, 0);
        windowStart_ = start;
        windowEnd_ = std::min(total, start + window_.size());
        file_->ReadAt(start * sizeof(Colour),
                      std::as_writable_bytes(std::span(window_).first(windowEnd_ - start)));
    }
    std::copy_n(window_.begin() + static_cast<std::ptrdiff_t>(start - windowStart_), out.size(),
                out.begin());
}

} // namespace quiltor::conversion
