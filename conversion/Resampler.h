#pragma once

#include "conversion/PictureSource.h"

#include <cstdint>
#include <vector>

namespace quiltor::conversion {

// A picture resampled to another size with libswscale's Lanczos filter, each colour channel as a
// plane of its own, so that no colour conversion touches the pixels. The source's rows are read
// from the top in slices of a few rows; the resampled picture is held whole. A picture reduced
// more than 16 times in a side is reduced in stages of at most 16 times, each held: libswscale 6
// reads outside its buffers when given a larger reduction in slices (from about 32 times) or even
// whole (65535 to 1).
class ResampledPicture final : public PictureSource {
public:
    // Raises quiltor::Error when libswscale cannot scale between the sizes.
    ResampledPicture(PictureSource& source, int width, int height);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override;

    // Sides longer than this are first reduced by whole blocks of pixels: libswscale's set-up
    // takes 0.06 s for a side of 65536 pixels, but a minute and 3.6 GB for 2^25.
    static constexpr int kLongestScaledSide = 1 << 16;

private:
    void ScaleFrom(PictureSource& source);

    int width_;
    int height_;
    int stride_ = 0;                      // bytes a row of a plane takes, padded
    std::vector<std::uint8_t> planes_[3]; // green, blue, red, as libswscale orders them
};

} // namespace quiltor::conversion
