#pragma once

#include "conversion/PictureSource.h"

#include <vector>

namespace quiltor::conversion {

// A picture reduced by whole factors, each pixel the mean of a block of the source's pixels
// (smaller at the right and bottom edges), read from the top and held whole: the first stage
// for a side too long for libswscale, whose set-up grows faster than the side (2^18 pixels took
// 0.23 s, 2^25 pixels 58 s and 3.6 GB).
class BoxReducedPicture final : public PictureSource {
public:
    BoxReducedPicture(PictureSource& source, int factorX, int factorY);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override;

private:
    void ReduceFrom(PictureSource& source, int factorX, int factorY);

    int width_;
    int height_;
    std::vector<Colour> pixels_;
};

} // namespace quiltor::conversion
