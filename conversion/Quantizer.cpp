/*
 * Brings a picture down to a limited palette through libimagequant and serves the result as rows.
 * The source is read whole into an RGBA buffer, from which a ColourPalette is chosen unless one is
 * given. Remap then turns each pixel into a palette index and copies the palette's colours, so
 * that ReadRow is a plain lookup needing neither the source nor the library. A library call that
 * fails ends in a quiltor::Error through Refuse.
 */
#include "conversion/Quantizer.h"

#include "conversion/Imagequant.h"
#include "platform/Error.h"

#include <memory>

namespace quiltor::conversion {

namespace {

using Image = std::unique_ptr<liq_image, void (*)(liq_image*)>;

[[noreturn]] void Refuse(liq_error error) {
    throw Error::Because("Cannot bring the picture's colours down",
                         "libimagequant error " + std::to_string(static_cast<int>(error)));
}

// The picture as RGBA bytes, as libimagequant reads them: a Colour's red, green, blue, then
// opaque alpha.
std::vector<Colour> Rgba(PictureSource& source) {
    const int width = source.Width();
    std::vector<Colour> rgba(static_cast<std::size_t>(width) *
                             static_cast<std::size_t>(source.Height()));
    for (int y = 0; y < source.Height(); ++y) {
        const std::span<Colour> row(rgba.data() + static_cast<std::size_t>(y) * width,
                                    static_cast<std::size_t>(width));
        source.ReadRow(y, 0, row);
        for (Colour& pixel : row) {
            // Whatever the source left in the top byte is replaced: 0x00112233 becomes 0xFF112233,
            // with red 0x33 in the lowest byte.
            pixel = (pixel & 0xFFFFFF) | 0xFF000000u;
        }
    }
    return rgba;
}

// The image borrows the pixels rather than copying them, so rgba must outlive it and not be
// resized meanwhile. A null return carries no error code, so a fixed one is reported.
Image ImageOf(liq_attr* attributes, std::vector<Colour>& rgba, int width, int height) {
    const Imagequant& liq = LoadImagequant();
    Image image(liq.liq_image_create_rgba(attributes, rgba.data(), width, height, 0),
                liq.liq_image_destroy);
    if (image == nullptr) {
        Refuse(LIQ_INVALID_POINTER);
    }
    return image;
}

} // namespace

ColourPalette::ColourPalette(PictureSource& source, int colours) {
    std::vector<Colour> rgba = Rgba(source);
    Choose(rgba, source.Width(), source.Height(), colours);
}

ColourPalette::ColourPalette(std::vector<Colour>& rgba, int width, int height, int colours) {
    Choose(rgba, width, height, colours);
}

void ColourPalette::Choose(std::vector<Colour>& rgba, int width, int height, int colours) {
    const Imagequant& liq = LoadImagequant();
    attributes_ = liq.liq_attr_create();
    if (attributes_ == nullptr) {
        Refuse(LIQ_OUT_OF_MEMORY);
    }
    // Choose runs inside a constructor, whose destructor is not called when it throws, so the
    // attributes are freed here. The image is already gone by then, being local to the try block.
    try {
        if (const liq_error error = liq.liq_set_max_colors(attributes_, colours); error != LIQ_OK) {
            Refuse(error);
        }
        const Image image = ImageOf(attributes_, rgba, width, height);
        if (const liq_error error = liq.liq_image_quantize(image.get(), attributes_, &result_);
            error != LIQ_OK) {
            Refuse(error);
        }
    } catch (...) {
        liq.liq_attr_destroy(attributes_);
        throw;
    }
}

ColourPalette::~ColourPalette() {
    const Imagequant& liq = LoadImagequant();
    if (result_ != nullptr) {
        liq.liq_result_destroy(result_);
    }
    liq.liq_attr_destroy(attributes_);
}

// The source is read once, for both the palette and the picture in it: it may be a picture's
// rows as they are decoded, which come once.
QuantizedPicture::QuantizedPicture(PictureSource& source, int colours, bool dither)
    : width_(source.Width()), height_(source.Height()) {
    if (width_ > 0 && height_ > 0) {
        std::vector<Colour> rgba = Rgba(source);
        // May end with this block: Remap copies the colours it needs.
        const ColourPalette palette(rgba, width_, height_, colours);
        Remap(rgba, palette, dither);
    }
}

QuantizedPicture::QuantizedPicture(PictureSource& source, const ColourPalette& palette, bool dither)
    : width_(source.Width()), height_(source.Height()) {
    if (width_ > 0 && height_ > 0) {
        std::vector<Colour> rgba = Rgba(source);
        Remap(rgba, palette, dither);
    }
}

void QuantizedPicture::Remap(std::vector<Colour>& rgba, const ColourPalette& palette, bool dither) {
    const Imagequant& liq = LoadImagequant();
    const Image image = ImageOf(palette.attributes_, rgba, width_, height_);
    indices_.resize(rgba.size());
    // The level is kept in the palette's result, which several pictures may share, so it is set
    // anew for each one.
    liq.liq_set_dithering_level(palette.result_, dither ? 1.0F : 0.0F);
    if (const liq_error error = liq.liq_write_remapped_image(palette.result_, image.get(),
                                                             indices_.data(), indices_.size());
        error != LIQ_OK) {
        Refuse(error);
    }
    // Asked for after remapping, which may still adjust the colours. The entries belong to the
    // result, so they are copied out.
    const liq_palette* colours = liq.liq_get_palette(palette.result_);
    for (unsigned i = 0; i < colours->count; ++i) {
        const liq_color& c = colours->entries[i];
        palette_[i] = Colour{c.r} | Colour{c.g} << 8 | Colour{c.b} << 16;
    }
}

// Rows can be read in any order and more than once. With a width of 100, row 2 from column 10
// starts at index 210; nothing is checked, so the piece must lie within the row.
void QuantizedPicture::ReadRow(int y, int firstColumn, std::span<Colour> out) {
    const std::uint8_t* indices = indices_.data() +
                                  static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                  static_cast<std::size_t>(firstColumn);
    for (std::size_t x = 0; x < out.size(); ++x) {
        out[x] = palette_[indices[x]];
    }
}

} // namespace quiltor::conversion
