#include "conversion/Quantizer.h"

#include "conversion/Imagequant.h"
#include "platform/Error.h"

#include <memory>

namespace quiltor::conversion {

namespace {

using Attributes = std::unique_ptr<liq_attr, void (*)(liq_attr*)>;
using Image = std::unique_ptr<liq_image, void (*)(liq_image*)>;
using Result = std::unique_ptr<liq_result, void (*)(liq_result*)>;

[[noreturn]] void Refuse(liq_error error) {
    throw Error::Because("Cannot bring the picture's colours down",
                         "libimagequant error " + std::to_string(static_cast<int>(error)));
}

} // namespace

QuantizedPicture::QuantizedPicture(PictureSource& source, int colours, bool dither)
    : width_(source.Width()), height_(source.Height()) {
    const auto pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    indices_.resize(pixels);
    if (pixels == 0) {
        return;
    }
    // RGBA bytes as libimagequant reads them: a Colour's red, green, blue, then opaque alpha.
    std::vector<Colour> rgba(pixels);
    for (int y = 0; y < height_; ++y) {
        const std::span<Colour> row(rgba.data() + static_cast<std::size_t>(y) * width_,
                                    static_cast<std::size_t>(width_));
        source.ReadRow(y, 0, row);
        for (Colour& pixel : row) {
            pixel = (pixel & 0xFFFFFF) | 0xFF000000u;
        }
    }
    const Imagequant& liq = LoadImagequant();
    const Attributes attributes(liq.attrCreate(), liq.attrDestroy);
    if (attributes == nullptr) {
        Refuse(LIQ_OUT_OF_MEMORY);
    }
    if (const liq_error error = liq.setMaxColors(attributes.get(), colours); error != LIQ_OK) {
        Refuse(error);
    }
    const Image image(liq.imageCreateRgba(attributes.get(), rgba.data(), width_, height_, 0),
                      liq.imageDestroy);
    if (image == nullptr) {
        Refuse(LIQ_INVALID_POINTER);
    }
    liq_result* quantized = nullptr;
    if (const liq_error error = liq.imageQuantize(image.get(), attributes.get(), &quantized);
        error != LIQ_OK) {
        Refuse(error);
    }
    const Result result(quantized, liq.resultDestroy);
    liq.setDitheringLevel(result.get(), dither ? 1.0F : 0.0F);
    if (const liq_error error =
            liq.writeRemappedImage(result.get(), image.get(), indices_.data(), indices_.size());
        error != LIQ_OK) {
        Refuse(error);
    }
    const liq_palette* palette = liq.getPalette(result.get());
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        palette_[i] = Colour{c.r} | Colour{c.g} << 8 | Colour{c.b} << 16;
    }
}

void QuantizedPicture::ReadRow(int y, int firstColumn, std::span<Colour> out) {
    const std::uint8_t* indices = indices_.data() +
                                  static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                  static_cast<std::size_t>(firstColumn);
    for (std::size_t x = 0; x < out.size(); ++x) {
        out[x] = palette_[indices[x]];
    }
}

} // namespace quiltor::conversion
