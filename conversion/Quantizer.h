#pragma once

#include "conversion/PictureSource.h"

#include <cstdint>
#include <vector>

namespace quiltor::conversion {

// A picture brought down to at most a number of colours by libimagequant, without dithering
// unless asked: dithering scatters pixels of other colours, which breaks runs and rectangles. The
// source is read whole, once; its palette indices are held.
class QuantizedPicture final : public PictureSource {
public:
    // colours from 2 to 256. Raises quiltor::Error when libimagequant fails.
    QuantizedPicture(PictureSource& source, int colours, bool dither);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> indices_;
    Colour palette_[256] = {};
};

} // namespace quiltor::conversion
