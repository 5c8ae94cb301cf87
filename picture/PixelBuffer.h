#pragma once

#include "platform/Colour.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace quiltor {

namespace detail {
struct ReleasePixels {
    std::size_t mappedBytes = 0; // 0: from calloc
    void operator()(std::byte* p) const;
};
} // namespace detail

// Width x height pixels, top row first: colours, or for a picture with a palette one byte per
// pixel that indexes it, a quarter of the memory. The memory comes zero-filled from the system,
// so that a huge picture whose file holds little costs no time for the pixels it never sets: they
// show black, or with a palette its first colour.
class PixelBuffer {
public:
    using Palette = std::array<Colour, 256>;

    PixelBuffer() = default;
    // Raises "Win32 Error" when the memory cannot be had.
    PixelBuffer(int width, int height, bool indexed);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Tells that every pixel will be set, before any is: a large picture's memory is then taken in
    // huge pages. One whose file holds little must not: reading a few of its pixels here and
    // there, as a thumbnail does, would take a huge page for each.
    void WillBeFilled();

    // The colours of row y into out, which holds Width() elements.
    void ReadRow(int y, std::span<Colour> out) const { ReadRow(y, 0, out); }
    // The colours of out.size() pixels of row y from column firstColumn on.
    void ReadRow(int y, int firstColumn, std::span<Colour> out) const;

    // For the decoder: where row y's colours or indices go, and the colours of the indices
    // (entries not set are black).
    Colour* ColourRow(int y) { return reinterpret_cast<Colour*>(RowStart(y)); }
    std::uint8_t* IndexRow(int y) { return reinterpret_cast<std::uint8_t*>(RowStart(y)); }
    Palette& Colours() { return palette_; }
    const Palette& Colours() const { return palette_; }

private:
    std::byte* RowStart(int y) const {
        return data_.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) *
                                 (indexed_ ? 1 : sizeof(Colour));
    }

    int width_ = 0;
    int height_ = 0;
    bool indexed_ = false;
    Palette palette_{};
    std::unique_ptr<std::byte, detail::ReleasePixels> data_;
};

} // namespace quiltor
