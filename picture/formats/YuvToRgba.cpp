/*
 * Turns one row of planar Y'CbCr, with optional alpha, into RGBA bytes. For each pixel
 * YuvRowToRgba takes luma through Sample and both chroma values through Chroma, scales them to
 * fractions, applies the matrix given by kr and kb, and rounds with ToByte. Rows share no state,
 * so they can be converted in any order.
 */
#include "picture/formats/YuvToRgba.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quiltor::formats {

namespace {

int Sample(const std::uint8_t* row, int x, int depth) {
    if (depth <= 8) {
        return row[x];
    }
    std::uint16_t sample = 0;
    // Copied rather than cast, as the row's address need not be aligned for 16-bit reads.
    std::memcpy(&sample, row + 2 * static_cast<std::ptrdiff_t>(x), sizeof sample);
    return sample;
}

// A chroma plane's value at pixel (x, y), sixteen times over: three parts of the nearest sample
// to one of the next nearest, each way the plane has half the samples.
int Chroma(const std::uint8_t* plane, const YuvPlanes& p, int x, int y) {
    // Rounded up, so an odd edge has its own sample: width 5 at half resolution has 3 columns.
    const int columns = (p.width + (1 << p.chromaShiftX) - 1) >> p.chromaShiftX;
    const int rows = (p.height + (1 << p.chromaShiftY) - 1) >> p.chromaShiftY;
    // The nearest sample each way, and the next nearest where the plane has half the samples.
    const auto nearest = [](int at, int shift, int count, int& other) {
        const int sample = at >> shift;
        // With half the samples, pixel 3 lies in sample 1 and leans to 2, while pixel 4 lies in
        // sample 2 and leans to 1. At the edges the sample stands in for its missing neighbour.
        other = shift == 0 ? sample
                : (at & 1) ? std::min(sample + 1, count - 1)
                           : std::max(sample - 1, 0);
        return sample;
    };
    int otherColumn = 0;
    int otherRow = 0;
    const int column = nearest(x, p.chromaShiftX, columns, otherColumn);
    const int row = nearest(y, p.chromaShiftY, rows, otherRow);
    const auto across = [&](int r) {
        const std::uint8_t* line = plane + static_cast<std::ptrdiff_t>(r) * p.chromaStride;
        return 3 * Sample(line, column, p.depth) + Sample(line, otherColumn, p.depth);
    };
    // The four samples weigh 9, 3, 3 and 1, sixteen in all, which the caller divides out.
    return 3 * across(row) + across(otherRow);
}

std::uint8_t ToByte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value * 255.0), 0L, 255L));
}

} // namespace

void YuvRowToRgba(const YuvPlanes& p, int y, std::uint8_t* rgba) {
    // Limits are given for 8 bits and scaled up: at depth 10 the scale is 4, so limited-range luma
    // starts at 64 and spans 876.
    const double scale = static_cast<double>(1 << (p.depth - 8));
    const double lumaOffset = p.fullRange ? 0 : 16 * scale;
    const double lumaRange = (p.fullRange ? 255 : 219) * scale;
    const double chromaRange = (p.fullRange ? 255 : 224) * scale;
    const double middle = 128 * scale;
    const double kg = 1 - p.kr - p.kb;
    const std::uint8_t* luma = p.luma + static_cast<std::ptrdiff_t>(y) * p.lumaStride;
    const std::uint8_t* alpha =
        p.alpha != nullptr ? p.alpha + static_cast<std::ptrdiff_t>(y) * p.alphaStride : nullptr;
    const double alphaMax = static_cast<double>((1 << p.depth) - 1);
    for (int x = 0; x < p.width; ++x) {
        const double l = (Sample(luma, x, p.depth) - lumaOffset) / lumaRange;
        const double cb = (Chroma(p.cb, p, x, y) / 16.0 - middle) / chromaRange;
        const double cr = (Chroma(p.cr, p, x, y) / 16.0 - middle) / chromaRange;
        const double r = l + 2 * (1 - p.kr) * cr;
        const double b = l + 2 * (1 - p.kb) * cb;
        // Luma is kr r + kg g + kb b, solved here for g, so r and b must come first and unclamped.
        const double g = (l - p.kr * r - p.kb * b) / kg;
        rgba[4 * x] = ToByte(r);
        rgba[4 * x + 1] = ToByte(g);
        rgba[4 * x + 2] = ToByte(b);
        rgba[4 * x + 3] = alpha != nullptr ? ToByte(Sample(alpha, x, p.depth) / alphaMax) : 255;
    }
}

} // namespace quiltor::formats
