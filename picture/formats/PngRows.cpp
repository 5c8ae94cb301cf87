// PNG through libpng (PngReader.c): 16-bit RGBA rows with their filters and chunks take at most
// 16 bytes of file a pixel.
#include "picture/formats/LibraryRows.h"
#include "platform/Messages.h"

namespace quiltor::formats {

namespace {
constexpr CReader<quiltor_png> kPng{.name = "PNG",
                                    .refused = messages::kPngNotValid,
                                    .bytesPerPixel = 16,
                                    .open = quiltor_png_open,
                                    .start = quiltor_png_start,
                                    .row = quiltor_png_row,
                                    .close = quiltor_png_close,
                                    .exif = quiltor_png_exif,
                                    .icc = quiltor_png_icc};
} // namespace

std::unique_ptr<DecodedRows> OpenPngRows(SourceInput& input, Colour background,
                                         std::uint64_t maxPixels) {
    return OpenLibraryRows(kPng, input, background, maxPixels);
}

} // namespace quiltor::formats
