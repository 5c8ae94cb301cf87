#pragma once

#include "picture/stage/DecodedRows.h"

#include <memory>

namespace quiltor {

// A picture turned as its EXIF orientation (2 to 8) asks, as browsers show it: mirrored row by
// row as it is decoded (2), or held whole, 4 bytes a pixel, and read back turned (3 to 8; 5 to 8
// swap the sides).
class OrientedRows final : public DecodedRows {
public:
    OrientedRows(std::unique_ptr<DecodedRows> stored, int orientation, std::uint64_t maxPixels);

    void NextRow(std::span<Colour> row) override;

private:
    void HoldAll();

    std::unique_ptr<DecodedRows> stored_;
    int orientation_;
    int storedWidth_;
    int storedHeight_;
    // Freed as it was taken, with std::free.
    struct FreeHeld {
        void operator()(Colour* pixels) const;
    };
    std::unique_ptr<Colour[], FreeHeld> pixels_; // the picture as it shows, once held
    int next_ = 0;
};

} // namespace quiltor
