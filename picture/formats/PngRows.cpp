// PNG through libpng (PngReader.c): 16-bit RGBA rows with their filters and chunks take at most
// 16 bytes of file a pixel.
#include "picture/formats/LibraryRows.h"
#include "platform/Messages.h"

namespace quiltor::formats {

namespace {

// As browsers take them: an sRGB chunk first, then a profile, then gAMA and cHRM.
std::unique_ptr<SrgbTransform> PngToSrgb(quiltor_png* reader) {
    quiltor_png_colours chunks;
    quiltor_png_colour_chunks(reader, &chunks);
    if (chunks.srgb) {
        return nullptr;
    }
    const unsigned char* icc = nullptr;
    if (const std::size_t size = quiltor_png_icc(reader, &icc); size > 0) {
        return SrgbTransform::FromIcc(std::as_bytes(std::span(icc, size)));
    }
    return SrgbTransform::FromGammaAndPrimaries(
        chunks.gamma, chunks.has_chromaticities ? chunks.chromaticities : nullptr);
}

constexpr CReader<quiltor_png> kPng{.name = "PNG",
                                    .refused = messages::kPngNotValid,
                                    .bytesPerPixel = 16,
                                    .open = quiltor_png_open,
                                    .start = quiltor_png_start,
                                    .row = quiltor_png_row,
                                    .close = quiltor_png_close,
                                    .exif = quiltor_png_exif,
                                    .toSrgb = PngToSrgb};
} // namespace

std::unique_ptr<DecodedRows> OpenPngRows(SourceInput& input, Colour background,
                                         std::uint64_t maxPixels) {
    return OpenLibraryRows(kPng, input, background, maxPixels);
}

} // namespace quiltor::formats
