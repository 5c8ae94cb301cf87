// JPEG through libjpeg-turbo (JpegReader.c): a JPEG's scans at the worst quality take at most 16
// bytes of file a pixel.
#include "picture/formats/LibraryRows.h"
#include "platform/Messages.h"

namespace quiltor::formats {

namespace {

// A CMYK JPEG with a CMYK profile is made colours of by the profile, as Chromium and Safari do;
// without, by the ink's share of each colour.
std::unique_ptr<SrgbTransform> JpegToSrgb(quiltor_jpeg* reader) {
    const unsigned char* icc = nullptr;
    const std::size_t size = quiltor_jpeg_icc(reader, &icc);
    if (size == 0) {
        return nullptr;
    }
    const auto profile = std::as_bytes(std::span(icc, size));
    if (!quiltor_jpeg_is_cmyk(reader)) {
        return SrgbTransform::FromIcc(profile);
    }
    auto fromInk = SrgbTransform::FromCmykIcc(profile);
    if (fromInk) {
        quiltor_jpeg_keep_cmyk(reader);
    }
    return fromInk;
}

constexpr CReader<quiltor_jpeg> kJpeg{.name = "JPEG",
                                      .refused = messages::kJpegNotValid,
                                      .bytesPerPixel = 16,
                                      .open = quiltor_jpeg_open,
                                      .start = quiltor_jpeg_start,
                                      .row = quiltor_jpeg_row,
                                      .close = quiltor_jpeg_close,
                                      .exif = quiltor_jpeg_exif,
                                      .toSrgb = JpegToSrgb};

} // namespace

std::unique_ptr<DecodedRows> OpenJpegRows(SourceInput& input, Colour background,
                                          std::uint64_t maxPixels) {
    return OpenLibraryRows(kJpeg, input, background, maxPixels);
}

} // namespace quiltor::formats
