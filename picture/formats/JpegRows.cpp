// JPEG through libjpeg-turbo (JpegReader.c): a JPEG's scans at the worst quality take at most 16
// bytes of file a pixel.
#include "picture/formats/LibraryRows.h"
#include "platform/Messages.h"

namespace quiltor::formats {

namespace {
constexpr CReader<quiltor_jpeg> kJpeg{.name = "JPEG",
                                      .refused = messages::kJpegNotValid,
                                      .bytesPerPixel = 16,
                                      .open = quiltor_jpeg_open,
                                      .start = quiltor_jpeg_start,
                                      .row = quiltor_jpeg_row,
                                      .close = quiltor_jpeg_close,
                                      .exif = quiltor_jpeg_exif,
                                      .icc = quiltor_jpeg_icc};

} // namespace

std::unique_ptr<DecodedRows> OpenJpegRows(SourceInput& input, Colour background,
                                          std::uint64_t maxPixels) {
    return OpenLibraryRows(kJpeg, input, background, maxPixels);
}

} // namespace quiltor::formats
