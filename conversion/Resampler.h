#pragma once

#include "conversion/ShapedTarget.h"
#include "conversion/TableTarget.h"

#include <cstdint>
#include <vector>

namespace quiltor::conversion {

// A picture resampled to another size with libswscale's Lanczos filter, each colour channel as a
// plane of its own, so that no colour conversion touches the pixels. The source's rows are read
// from the top in slices of a few rows; the resampled picture is held whole.
class ResampledPicture {
public:
    // Raises quiltor::Error when libswscale cannot scale between the sizes.
    ResampledPicture(TableJob& source, int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) const;

private:
    int width_;
    int height_;
    int stride_ = 0;                      // bytes a row of a plane takes, padded
    std::vector<std::uint8_t> planes_[3]; // green, blue, red, as libswscale orders them
};

// The writer's target with the picture resampled.
using ResampledTarget = ShapedTarget<ResampledPicture>;

} // namespace quiltor::conversion
