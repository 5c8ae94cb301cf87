#pragma once

#include "conversion/PictureSource.h"

#include <cstdint>
#include <memory>
#include <vector>

struct liq_attr;
struct liq_result;

namespace quiltor::conversion {

// At most a number of colours for a picture, chosen by libimagequant once; pictures of other
// sizes made from the same picture are brought to it without choosing again, which on a large
// photo costs seconds each time.
class ColourPalette {
public:
    // colours from 2 to 256. Raises quiltor::Error when libimagequant fails.
    ColourPalette(PictureSource& source, int colours);
    ~ColourPalette();
    ColourPalette(const ColourPalette&) = delete;
    ColourPalette& operator=(const ColourPalette&) = delete;

private:
    friend class QuantizedPicture;
    // Of the picture as RGBA, width x height.
    ColourPalette(std::vector<Colour>& rgba, int width, int height, int colours);
    void Choose(std::vector<Colour>& rgba, int width, int height, int colours);

    liq_attr* attributes_ = nullptr;
    liq_result* result_ = nullptr;
};

// A picture brought down to at most a number of colours by libimagequant, without dithering
// unless asked: dithering scatters pixels of other colours, which breaks runs and rectangles. The
// source is read whole, once; its palette indices are held.
class QuantizedPicture final : public PictureSource {
public:
    // colours from 2 to 256: a palette of the source's own. Raises quiltor::Error when
    // libimagequant fails.
    QuantizedPicture(PictureSource& source, int colours, bool dither);
    // A palette chosen before, for the picture the source was made from.
    QuantizedPicture(PictureSource& source, const ColourPalette& palette, bool dither);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override;

private:
    void Remap(std::vector<Colour>& rgba, const ColourPalette& palette, bool dither);

    int width_;
    int height_;
    std::vector<std::uint8_t> indices_;
    Colour palette_[256] = {};
};

} // namespace quiltor::conversion
