#pragma once

// TIFF files made with libtiff for the tests.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tiffio.h>
#include <vector>

namespace quiltor::test {

// An RGB TIFF of 8-bit samples, row after row from the top, LZW-compressed, written to path,
// with the orientation tag and ICC profile given; RGBA where alpha names the extra sample's kind
// (EXTRASAMPLE_UNASSALPHA or EXTRASAMPLE_ASSOCALPHA).
inline void WriteTiff(const std::string& path, int width, int height,
                      const std::vector<std::uint8_t>& pixels,
                      int orientation = ORIENTATION_TOPLEFT, const std::string& icc = "",
                      int alpha = 0) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) {
        std::abort();
    }
    const int channels = alpha != 0 ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
    if (alpha != 0) {
        const std::uint16_t kinds[1] = {static_cast<std::uint16_t>(alpha)};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, kinds);
    }
    if (!icc.empty()) {
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
    }
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row(pixels.begin() + y * width * channels,
                                      pixels.begin() + (y + 1) * width * channels);
        if (TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
            std::abort();
        }
    }
    TIFFClose(tiff);
}

} // namespace quiltor::test
