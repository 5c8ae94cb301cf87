#pragma once

#include "conversion/ShapedTarget.h"
#include "conversion/TableTarget.h"

#include <cstdint>
#include <vector>

namespace quiltor::conversion {

// A picture brought down to at most a number of colours by libimagequant, without dithering
// unless asked: dithering scatters pixels of other colours, which breaks runs and rectangles. The
// source is read whole, once; its palette indices are held.
class QuantizedPicture {
public:
    // colours from 2 to 256. Raises quiltor::Error when libimagequant fails.
    QuantizedPicture(TableJob& source, int colours, bool dither);

    int Width() const { return width_; }
    int Height() const { return height_; }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) const;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> indices_;
    Colour palette_[256] = {};
};

// The writer's target with the picture with its colours brought down.
using QuantizedTarget = ShapedTarget<QuantizedPicture>;

} // namespace quiltor::conversion
