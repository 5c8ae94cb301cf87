#pragma once

#include "picture/PixelBuffer.h"
#include "platform/ByteSource.h"

namespace quiltor {

// Decodes run-length encoded pixel data (RLE8, or RLE4 with fourBit) into the indices of pixels,
// whose rows are stored bottom-up. Writes past the right edge are dropped, a move past the top
// ends the picture, and so does the end of the data; pixels it never reaches keep index 0.
void DecodeBmpRle(SequentialReader& data, PixelBuffer& pixels, bool fourBit);

} // namespace quiltor
