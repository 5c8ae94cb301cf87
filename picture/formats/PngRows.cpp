// PNG through libpng (PngReader.c).
#include "picture/formats/ExifOrientation.h"
#include "picture/formats/LibraryPicture.h"
#include "picture/formats/Readers.h"
#include "platform/Messages.h"

#include <algorithm>

namespace quiltor::formats {

namespace {

void DescribePng(const quiltor_png* reader, PictureHeader& header) {
    // Judged by the header's colour type, so a palette picture counts as Rgb even where its
    // entries are greys.
    header.channels = quiltor_png_is_grey(reader) ? Channels::Grey : Channels::Rgb;
    // A frame smaller than its canvas has alpha even without an alpha channel or a tRNS chunk,
    // because the canvas around it is transparent.
    header.alpha = quiltor_png_has_alpha(reader) ? Alpha::Straight : Alpha::None;
    const unsigned char* exif = nullptr;
    if (const std::size_t size = quiltor_png_exif(reader, &exif); size > 0) {
        header.orientation = ExifOrientation(std::as_bytes(std::span(exif, size)));
    }
    quiltor_png_colours chunks;
    quiltor_png_colour_chunks(reader, &chunks);
    ColourDescription& colours = header.colours;
    colours.png.srgb = chunks.srgb != 0;
    // 0 where there is no gAMA chunk.
    colours.png.gamma = chunks.gamma;
    if (chunks.has_chromaticities) {
        std::copy_n(chunks.chromaticities, 8, colours.png.chromaticities.emplace().begin());
    }
    const unsigned char* icc = nullptr;
    if (const std::size_t size = quiltor_png_icc(reader, &icc); size > 0) {
        // Copied, because the reader frees its profile when it is closed.
        colours.icc.assign(reinterpret_cast<const char*>(icc), size);
    }
}

// Open comes first, and start before the rows: start decodes an interlaced picture whole, and row
// then takes its rows from that image.
constexpr CReader<quiltor_png> kPng{.refused = messages::kPngNotValid,
                                    .open = quiltor_png_open,
                                    .start = quiltor_png_start,
                                    .row = quiltor_png_row,
                                    .close = quiltor_png_close,
                                    .describe = DescribePng};

} // namespace

std::unique_ptr<StoredPicture> ReadPng(SourceInput& input, std::uint64_t) {
    return OpenLibraryPicture(kPng, input);
}

} // namespace quiltor::formats
