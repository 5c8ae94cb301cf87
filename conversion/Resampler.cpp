#include "conversion/Resampler.h"

#include "platform/Error.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace quiltor::conversion {

namespace {

// Source rows handed to libswscale at a time.
constexpr int kSliceRows = 16;
// libswscale reads and writes whole vectors: every row of its planes is padded to this, and the
// planes have a row of it to spare.
constexpr int kPadding = 64;

int PaddedStride(int width) {
    return (width + kPadding - 1) / kPadding * kPadding;
}
// Plane order of AV_PIX_FMT_GBRP, and where each channel lies in a Colour.
constexpr int kShiftOfPlane[3] = {8, 16, 0};

using Scaler = std::unique_ptr<SwsContext, void (*)(SwsContext*)>;

} // namespace

ResampledPicture::ResampledPicture(TableJob& source, int width, int height)
    : width_(width), height_(height) {
    const int sourceWidth = source.PictureWidth();
    const int sourceHeight = source.PictureHeight();
    stride_ = PaddedStride(width);
    const auto size = static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height);
    for (auto& plane : planes_) {
        plane.resize(size + kPadding);
    }
    if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) {
        return;
    }
    Scaler scaler(sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_GBRP, width, height,
                                 AV_PIX_FMT_GBRP, SWS_LANCZOS | SWS_ACCURATE_RND, nullptr, nullptr,
                                 nullptr),
                  sws_freeContext);
    if (scaler == nullptr) {
        throw Error::Because("Cannot resample the picture",
                             std::to_string(sourceWidth) + " x " + std::to_string(sourceHeight) +
                                 " to " + std::to_string(width) + " x " + std::to_string(height));
    }
    const int sourceStride = PaddedStride(sourceWidth);
    const auto sourceRow = static_cast<std::size_t>(sourceStride);
    std::vector<Colour> row(static_cast<std::size_t>(sourceWidth));
    std::vector<std::uint8_t> slice[3];
    for (auto& plane : slice) {
        plane.resize(sourceRow * kSliceRows + kPadding);
    }
    // Four planes as libswscale counts them, the fourth (alpha) unused.
    std::uint8_t* destination[4] = {planes_[0].data(), planes_[1].data(), planes_[2].data(),
                                    nullptr};
    const int destinationStrides[4] = {stride_, stride_, stride_, 0};
    for (int top = 0; top < sourceHeight; top += kSliceRows) {
        const int rows = std::min(kSliceRows, sourceHeight - top);
        for (int r = 0; r < rows; ++r) {
            source.ReadRow(top + r, 0, row);
            for (int p = 0; p < 3; ++p) {
                std::uint8_t* out = slice[p].data() + static_cast<std::size_t>(r) * sourceRow;
                for (std::size_t x = 0; x < row.size(); ++x) {
                    out[x] = static_cast<std::uint8_t>(row[x] >> kShiftOfPlane[p]);
                }
            }
        }
        const std::uint8_t* const in[4] = {slice[0].data(), slice[1].data(), slice[2].data(),
                                           nullptr};
        const int strides[4] = {sourceStride, sourceStride, sourceStride, 0};
        sws_scale(scaler.get(), in, strides, top, rows, destination, destinationStrides);
    }
}

void ResampledPicture::ReadRow(int y, int firstColumn, std::span<Colour> out) const {
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_) +
                           static_cast<std::size_t>(firstColumn);
    for (std::size_t x = 0; x < out.size(); ++x) {
        Colour colour = 0;
        for (int p = 0; p < 3; ++p) {
            colour |= Colour{planes_[p][at + x]} << kShiftOfPlane[p];
        }
        out[x] = colour;
    }
}

} // namespace quiltor::conversion
