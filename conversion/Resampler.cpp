#include "conversion/Resampler.h"

#include "conversion/BoxReducedPicture.h"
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
// Rows are read this many pixels at a time.
constexpr int kPiecePixels = 1 << 16;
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

// The factor a side of from pixels is box-reduced by on its way to one of to pixels: to at most
// the longest side libswscale is given, but never below to.
int BoxFactor(int from, int to) {
    if (from <= ResampledPicture::kLongestScaledSide || to >= from) {
        return 1;
    }
    const int toLongest = from / ResampledPicture::kLongestScaledSide +
                          (from % ResampledPicture::kLongestScaledSide != 0 ? 1 : 0);
    return std::max(1, std::min(toLongest, from / std::max(to, 1)));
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

// A piece of a row's channels into rows of planes, from column x on.
void SplitIntoPlanes(std::span<const Colour> piece, std::size_t x, std::uint8_t* const planes[3]) {
    for (int p = 0; p < 3; ++p) {
        std::uint8_t* out = planes[p] + x;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            out[i] = static_cast<std::uint8_t>(piece[i] >> kShiftOfPlane[p]);
        }
    }
}

// A row of width pixels read a piece at a time into rows of planes, its last pixel repeated
// past its end: a row of 2^28 pixels costs no more memory than a piece.
void ReadIntoPlanes(PictureSource& source, int y, std::span<Colour> piece, int width,
                    std::uint8_t* const planes[3]) {
    const int pieceWidth = static_cast<int>(piece.size());
    for (int x = 0; x < width; x += pieceWidth) {
        const auto pixels = piece.first(static_cast<std::size_t>(std::min(pieceWidth, width - x)));
        source.ReadRow(y, x, pixels);
        SplitIntoPlanes(pixels, static_cast<std::size_t>(x), planes);
    }
    const auto end = static_cast<std::size_t>(width);
    for (int p = 0; p < 3; ++p) {
        std::fill_n(planes[p] + end, kEdgeRepeats, width == 0 ? 0 : planes[p][end - 1]);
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
        const int boxX = BoxFactor(source.Width(), width);
        const int boxY = BoxFactor(source.Height(), height);
        if (boxX > 1 || boxY > 1) {
            BoxReducedPicture box(source, boxX, boxY);
            *this = ResampledPicture(box, width, height);
            return;
        }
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
    if (width == sourceWidth && height == sourceHeight) {
        // A box-reduced stage already of the size asked: its pixels as they are.
        std::vector<Colour> piece(static_cast<std::size_t>(std::min(width, kPiecePixels)));
        for (int y = 0; y < height; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_);
            std::uint8_t* const planes[3] = {planes_[0].data() + at, planes_[1].data() + at,
                                             planes_[2].data() + at};
            ReadIntoPlanes(source, y, piece, width, planes);
        }
        return;
    }
    const Swscale& swscale = LoadSwscale();
    Scaler scaler(swscale.sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_GBRP, width, height,
                                         AV_PIX_FMT_GBRP, SWS_LANCZOS | SWS_ACCURATE_RND, nullptr,
                                         nullptr, nullptr),
                  swscale.sws_freeContext);
    if (scaler == nullptr) {
        throw Error::Because("Cannot resample the picture",
                             std::to_string(sourceWidth) + " x " + std::to_string(sourceHeight) +
                                 " to " + std::to_string(width) + " x " + std::to_string(height));
    }
    const int sourceStride = PaddedStride(sourceWidth);
    const auto sourceRow = static_cast<std::size_t>(sourceStride);
    std::vector<Colour> piece(static_cast<std::size_t>(std::min(sourceWidth, kPiecePixels)));
    // No more rows than the picture has: a slice of a picture 2^28 pixels wide and one high
    // would otherwise take 12 GB.
    const int sliceRows = std::min(kSliceRows, sourceHeight);
    std::vector<std::uint8_t> slice[3];
    for (auto& plane : slice) {
        plane.resize(sourceRow * static_cast<std::size_t>(sliceRows) + kPadding);
    }
    // Four planes as libswscale counts them, the fourth (alpha) unused.
    std::uint8_t* destination[4] = {planes_[0].data(), planes_[1].data(), planes_[2].data(),
                                    nullptr};
    const int destinationStrides[4] = {stride_, stride_, stride_, 0};
    for (int top = 0; top < sourceHeight; top += sliceRows) {
        const int rows = std::min(sliceRows, sourceHeight - top);
        for (int r = 0; r < rows; ++r) {
            const std::size_t at = static_cast<std::size_t>(r) * sourceRow;
            std::uint8_t* const planes[3] = {slice[0].data() + at, slice[1].data() + at,
                                             slice[2].data() + at};
            ReadIntoPlanes(source, top + r, piece, sourceWidth, planes);
        }
        const std::uint8_t* const in[4] = {slice[0].data(), slice[1].data(), slice[2].data(),
                                           nullptr};
        const int strides[4] = {sourceStride, sourceStride, sourceStride, 0};
        swscale.sws_scale(scaler.get(), in, strides, top, rows, destination, destinationStrides);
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
