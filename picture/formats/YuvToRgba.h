#pragma once

#include <cstdint>

namespace quiltor::formats {

// The planes of a picture in Y'CbCr as AV1 codes it, and what brings them to RGB.
struct YuvPlanes {
    const std::uint8_t* luma;
    int lumaStride; // bytes
    const std::uint8_t* cb;
    const std::uint8_t* cr;
    int chromaStride;
    const std::uint8_t* alpha; // null for an opaque picture
    int alphaStride;
    int width;
    int height;
    int depth;        // bits a sample, 8 to 16; past 8 each takes two bytes, in the machine's order
    int chromaShiftX; // 1 where chroma has half as many samples as luma across, else 0
    int chromaShiftY; // and down
    double kr;        // the matrix's weights of red and blue in luma
    double kb;
    bool fullRange;
};

// Row y as RGBA bytes. Where chroma has fewer samples, each pixel's is interpolated between the
// two nearest samples each way, three parts to one, as Chromium shows an AVIF; libheif would
// repeat each sample.
void YuvRowToRgba(const YuvPlanes& planes, int y, std::uint8_t* rgba);

} // namespace quiltor::formats
