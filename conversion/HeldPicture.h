#pragma once

#include "conversion/PictureSource.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quiltor::conversion {

// A picture read whole from its source, once, so that it can be shaped more than once.
class HeldPicture final : public PictureSource {
public:
    explicit HeldPicture(PictureSource& source)
        : width_(source.Width()), height_(source.Height()),
          pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
        for (int y = 0; y < height_; ++y) {
            source.ReadRow(y, 0, std::span(pixels_).subspan(Offset(y, 0), Offset(1, 0)));
        }
    }

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(Offset(y, firstColumn));
        std::copy(row, row + static_cast<std::ptrdiff_t>(out.size()), out.begin());
    }

private:
    std::size_t Offset(int y, int x) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int width_;
    int height_;
    std::vector<Colour> pixels_;
};

} // namespace quiltor::conversion
