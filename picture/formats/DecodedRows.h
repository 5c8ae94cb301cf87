#pragma once

#include "platform/ByteSource.h"
#include "platform/Colour.h"
#include "platform/SourceInput.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace quiltor {

// The bytes a file may need for its picture of width x height pixels, bytesPerPixel a pixel
// at most: past them, the reader's input refuses with refused and the picture's size.
void BoundInputByPicture(SourceInput& input, std::string_view refused, std::uint64_t width,
                         std::uint64_t height, unsigned bytesPerPixel);

// Whether file holds the input's first bytes bytes, read as they are needed, in steps that at most
// double it, so that a size a file only claims costs no more memory than the file.
bool HoldFirstBytes(SourceInput& input, std::string& file, std::size_t bytes);

// A picture decoded row by row from the top, every pixel composited over a background colour.
class DecodedRows {
public:
    virtual ~DecodedRows() = default;
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The colours of the next row, Width() of them. Raises "<format> image is not valid" with
    // the library's reason, or as the input does.
    virtual void NextRow(std::span<Colour> row) = 0;

protected:
    // Raises "<format> image is too large" for a picture of more than maxPixels pixels.
    DecodedRows(std::string_view format, std::uint64_t width, std::uint64_t height,
                std::uint64_t maxPixels);

private:
    int width_;
    int height_;
};

// The colour of a pixel given with alpha, composited over the background as browsers do.
inline Colour OverBackground(const unsigned char* rgba, Colour background) {
    const unsigned alpha = rgba[3];
    Colour colour = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const unsigned under = (background >> (8 * channel)) & 0xFF;
        const unsigned value = (rgba[channel] * alpha + under * (255 - alpha) + 127) / 255;
        colour |= value << (8 * channel);
    }
    return colour;
}

// A row of 8-bit RGBA pixels as colours over the background; opaque pixels, the most, cost a
// mask alone.
inline void RgbaToColours(const unsigned char* rgba, std::span<Colour> row, Colour background) {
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

} // namespace quiltor
