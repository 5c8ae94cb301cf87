#pragma once

// TIFF files made with libtiff for the tests.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tiffio.h>
#include <vector>

namespace quiltor::test {

// An RGB TIFF of 8-bit samples, row after row from the top, LZW-compressed, written to path,
// with the orientation tag and ICC profile given.
inline void WriteTiff(const std::string& path, int width, int height,
                      const std::vector<std::uint8_t>& rgb, int orientation = ORIENTATION_TOPLEFT,
                      const std::string& icc = "") {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) {
        std::abort();
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
    if (!icc.empty()) {
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
    }
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row(rgb.begin() + y * width * 3,
                                      rgb.begin() + (y + 1) * width * 3);
        if (TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
            std::abort();
        }
    }
    TIFFClose(tiff);
}

} // namespace quiltor::test
