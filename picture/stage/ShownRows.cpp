#include "picture/stage/ShownRows.h"

#include "picture/stage/OrientedRows.h"
#include "picture/stage/SrgbTransform.h"

#include <vector>

namespace quiltor {

namespace {

// Each colour of a premultiplied pixel divided by its alpha, rounded; a pixel that shows nothing
// keeps nothing.
void Unpremultiply(std::uint8_t* rgba, std::size_t count) {
    for (std::uint8_t* p = rgba; p < rgba + 4 * count; p += 4) {
        const unsigned alpha = p[3];
        if (alpha == 255) {
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            p[c] =
                alpha == 0
                    ? 0
                    : static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + alpha / 2) / alpha));
        }
    }
}

class ShownRows final : public DecodedRows {
public:
    ShownRows(std::unique_ptr<StoredPicture> stored, std::string_view format, Colour background,
              std::uint64_t maxPixels)
        : DecodedRows(format, stored->Header().width, stored->Header().height, maxPixels),
          stored_(std::move(stored)), background_(background) {
        stored_->Start();
        const PictureHeader& header = stored_->Header();
        alpha_ = header.alpha;
        toSrgb_ = SrgbTransform::For(header.channels, header.colours);
        samples_.resize(static_cast<std::size_t>(Width()) * 4);
    }

    void NextRow(std::span<Colour> row) override {
        stored_->NextRow(samples_);
        if (alpha_ == Alpha::Premultiplied) {
            Unpremultiply(samples_.data(), row.size());
        }
        if (toSrgb_) {
            toSrgb_->Apply(samples_.data(), row.size());
        }
        if (alpha_ == Alpha::None) {
            OpaqueToColours(samples_.data(), row);
        } else {
            RgbaToColours(samples_.data(), row, background_);
        }
    }

private:
    std::unique_ptr<StoredPicture> stored_;
    Colour background_;
    Alpha alpha_ = Alpha::None;
    std::unique_ptr<SrgbTransform> toSrgb_; // null where the colours are sRGB's already
    std::vector<std::uint8_t> samples_;
};

} // namespace

std::unique_ptr<DecodedRows> ShowPicture(std::unique_ptr<StoredPicture> stored,
                                         std::string_view format, Colour background,
                                         std::uint64_t maxPixels) {
    const int orientation = stored->Header().orientation;
    auto shown = std::make_unique<ShownRows>(std::move(stored), format, background, maxPixels);
    if (orientation < 2 || orientation > 8) {
        return shown;
    }
    return std::make_unique<OrientedRows>(std::move(shown), orientation, maxPixels);
}

} // namespace quiltor
