#pragma once

#include "platform/Colour.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace quiltor {

// Raises "<format> image is too large" for a picture of more than maxPixels pixels (a side of 0
// counting as 1), or of a side past what an int holds.
void AllowPictureSize(std::string_view format, std::uint64_t width, std::uint64_t height,
                      std::uint64_t maxPixels);

// A picture as it shows, row by row from the top: every pixel a colour, opaque.
class DecodedRows {
public:
    virtual ~DecodedRows() = default;
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The colours of the next row, Width() of them. Raises "<format> image is not valid" with
    // the reason, or as the input does.
    virtual void NextRow(std::span<Colour> row) = 0;

protected:
    // Raises as AllowPictureSize does.
    DecodedRows(std::string_view format, std::uint64_t width, std::uint64_t height,
                std::uint64_t maxPixels);

private:
    int width_;
    int height_;
};

// The colour of a pixel given with straight alpha, composited over the background as browsers do.
inline Colour OverBackground(const std::uint8_t* rgba, Colour background) {
    const unsigned alpha = rgba[3];
    Colour colour = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const unsigned under = (background >> (8 * channel)) & 0xFF;
        const unsigned value = (rgba[channel] * alpha + under * (255 - alpha) + 127) / 255;
        colour |= value << (8 * channel);
    }
    return colour;
}

// A row of 8-bit RGBA pixels, straight alpha, as colours over the background; opaque pixels, the
// most, cost a mask alone.
inline void RgbaToColours(const std::uint8_t* rgba, std::span<Colour> row, Colour background) {
    for (std::size_t x = 0; x < row.size(); ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, rgba + 4 * x, sizeof pixel);
        if constexpr (std::endian::native == std::endian::little) {
            if (pixel >> 24 == 0xFF) {
                row[x] = pixel & 0xFFFFFF;
                continue;
            }
        }
        row[x] = OverBackground(rgba + 4 * x, background);
    }
}

// A row of RGBA pixels of an opaque picture as colours, the fourth byte whatever it holds.
inline void OpaqueToColours(const std::uint8_t* rgba, std::span<Colour> row) {
    static_assert(std::endian::native == std::endian::little);
    for (std::size_t x = 0; x < row.size(); ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, rgba + 4 * x, sizeof pixel);
        row[x] = pixel & 0xFFFFFF;
    }
}

} // namespace quiltor
