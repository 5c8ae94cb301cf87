#include "conversion/Resampler.h"

#include "conversion/Swscale.h"
#include "platform/Error.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace quiltor::conversion {

namespace {

// Source rows handed to libswscale at a time.
constexpr int kSliceRows = 16;
// libswscale reads and writes whole vectors: every row of its planes is padded to this, and the
// planes have a row of it to spare.
constexpr int kPadding = 64;
// libswscale's horizontal filter reads the pixel past a row of odd width and gives it weight, as
// if it were the picture's: a source row's last pixel is repeated this often past its end.
constexpr int kEdgeRepeats = 16;

int PaddedStride(int width) {
    return (width + kEdgeRepeats + kPadding - 1) / kPadding * kPadding;
}
// The most a side is reduced by in one stage.
constexpr int kMaxStageReduction = 16;

// The side of the next stage from a side of from pixels towards one of to pixels.
int StageSide(int from, int to) {
    return std::max(to, (from + kMaxStageReduction - 1) / kMaxStageReduction);
}

// libswscale refuses to enlarge a side more than this many times (its step from one pixel to the
// next, in 16.16 fixed point, may not be smaller): measured from 1, 2, 3, 5 and 10 pixels.
constexpr std::int64_t kMostEnlargement = 6898;

// Refused before any memory is taken for the result: 1 x 1 to 16384 x 16384 took 776 MB before
// libswscale said no.
void CheckEnlargement(int sourceWidth, int sourceHeight, int width, int height) {
    if (std::int64_t{width} > kMostEnlargement * sourceWidth ||
        std::int64_t{height} > kMostEnlargement * sourceHeight) {
        throw Error::Because("Cannot resample the picture",
                             std::to_string(sourceWidth) + " x " + std::to_string(sourceHeight) +
                                 " to " + std::to_string(width) + " x " + std::to_string(height) +
                                 ": a side grows at most " + std::to_string(kMostEnlargement) +
                                 " times");
    }
}

// Plane order of AV_PIX_FMT_GBRP, and where each channel lies in a Colour.
constexpr int kShiftOfPlane[3] = {8, 16, 0};

// A row's channels into rows of planes, its last pixel repeated past its end.
void SplitIntoPlanes(std::span<const Colour> row, std::uint8_t* const planes[3]) {
    for (int p = 0; p < 3; ++p) {
        std::uint8_t* out = planes[p];
        for (std::size_t x = 0; x < row.size(); ++x) {
            out[x] = static_cast<std::uint8_t>(row[x] >> kShiftOfPlane[p]);
        }
        std::fill_n(out + row.size(), kEdgeRepeats, row.empty() ? 0 : out[row.size() - 1]);
    }
}

using Scaler = std::unique_ptr<SwsContext, void (*)(SwsContext*)>;

} // namespace

ResampledPicture::ResampledPicture(PictureSource& source, int width, int height)
    : width_(width), height_(height) {
    if (width > 0 && height > 0 && source.Width() > 0 && source.Height() > 0) {
        CheckEnlargement(source.Width(), source.Height(), width, height);
    }
    if (width > 0 && height > 0) {
        const int stageWidth = StageSide(source.Width(), width);
        const int stageHeight = StageSide(source.Height(), height);
        if (stageWidth != width || stageHeight != height) {
            ResampledPicture stage(source, stageWidth, stageHeight);
            *this = ResampledPicture(stage, width, height);
            return;
        }
    }
    ScaleFrom(source);
}

void ResampledPicture::ScaleFrom(PictureSource& source) {
    const int width = width_;
    const int height = height_;
    const int sourceWidth = source.Width();
    const int sourceHeight = source.Height();
    stride_ = PaddedStride(width);
    const auto size = static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height);
    for (auto& plane : planes_) {
        plane.resize(size + kPadding);
    }
    if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) {
        return;
    }
    const Swscale& swscale = LoadSwscale();
    Scaler scaler(swscale.getContext(sourceWidth, sourceHeight, AV_PIX_FMT_GBRP, width, height,
                                     AV_PIX_FMT_GBRP, SWS_LANCZOS | SWS_ACCURATE_RND, nullptr,
                                     nullptr, nullptr),
                  swscale.freeContext);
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
            const std::size_t at = static_cast<std::size_t>(r) * sourceRow;
            std::uint8_t* const planes[3] = {slice[0].data() + at, slice[1].data() + at,
                                             slice[2].data() + at};
            SplitIntoPlanes(row, planes);
        }
        const std::uint8_t* const in[4] = {slice[0].data(), slice[1].data(), slice[2].data(),
                                           nullptr};
        const int strides[4] = {sourceStride, sourceStride, sourceStride, 0};
        swscale.scale(scaler.get(), in, strides, top, rows, destination, destinationStrides);
    }
}

void ResampledPicture::ReadRow(int y, int firstColumn, std::span<Colour> out) {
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
