// JPEG through libjpeg-turbo (JpegReader.c): a JPEG's scans at the worst quality take at most 16
// bytes of file a pixel.
#include "picture/formats/LibraryRows.h"
#include "platform/Messages.h"

namespace quiltor::formats {

namespace {

std::unique_ptr<SrgbTransform> JpegToSrgb(const quiltor_jpeg* reader) {
    const unsigned char* icc = nullptr;
    const std::size_t size = quiltor_jpeg_icc(reader, &icc);
    return size > 0 ? SrgbTransform::FromIcc(std::as_bytes(std::span(icc, size))) : nullptr;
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
