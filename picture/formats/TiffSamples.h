#pragma once

#include "picture/formats/TiffFile.h"
#include "picture/stage/StoredPicture.h"

#include <memory>
#include <span>

namespace quiltor::formats {

// A TIFF's stored rows, a band at a time: four bytes a pixel, as the header says they are.
class TiffBands {
public:
    virtual ~TiffBands() = default;
    // Rows top to top + rows - 1, the whole of a strip or of a row of tiles, into out.
    virtual void ReadBand(std::uint32_t top, std::uint32_t rows, std::span<std::uint8_t> out) = 0;
};

// The rows a band takes: a strip's, or a tile's height.
std::uint32_t BandRows(const TiffFile& file, std::uint64_t height);

// The reader of a TIFF's own samples, for the kinds the stage must see as they are, saying in the
// header what they are: 8-bit CMYK, 8-bit Lab, and an 8-bit palette with alpha. Null for any
// other kind.
std::unique_ptr<TiffBands> MakeSampleBands(const TiffFile& file, PictureHeader& header);

} // namespace quiltor::formats
