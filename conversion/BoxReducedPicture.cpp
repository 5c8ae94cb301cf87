/*
 * Shrinks a picture by averaging blocks of its pixels. The constructor does all the work, reading
 * the source once from the top, row by row and left to right, which suits sources that cannot go
 * back; afterwards ReadRow copies from memory and takes rows in any order.
 */
#include "conversion/BoxReducedPicture.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quiltor::conversion {

namespace {

// Rows are read this many pixels at a time.
constexpr int kPiecePixels = 1 << 16;

// Division rounded up without a sum that could overflow: 10 pixels by a factor of 4 make 3 blocks,
// the last 2 pixels wide. The factor must not be 0.
int Reduced(int side, int factor) {
    return side / factor + (side % factor != 0 ? 1 : 0);
}

} // namespace

BoxReducedPicture::BoxReducedPicture(PictureSource& source, int factorX, int factorY)
    : width_(Reduced(source.Width(), factorX)), height_(Reduced(source.Height(), factorY)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
    ReduceFrom(source, factorX, factorY);
}

void BoxReducedPicture::ReduceFrom(PictureSource& source, int factorX, int factorY) {
    const int sourceWidth = source.Width();
    const int sourceHeight = source.Height();
    // Per block of the row being made: the sums of its three channels.
    std::vector<std::array<std::uint64_t, 3>> sums(static_cast<std::size_t>(width_));
    std::vector<Colour> piece(static_cast<std::size_t>(std::min(sourceWidth, kPiecePixels)));
    for (int y = 0; y < height_; ++y) {
        std::fill(sums.begin(), sums.end(), std::array<std::uint64_t, 3>{});
        const int top = y * factorY;
        // The last row of blocks may be shorter: height 7 by factor 3 leaves 1 source row for y =
        // 2.
        const int rows = std::min(factorY, sourceHeight - top);
        for (int r = 0; r < rows; ++r) {
            for (int x = 0; x < sourceWidth; x += kPiecePixels) {
                const auto pixels = std::span(piece).first(
                    static_cast<std::size_t>(std::min(kPiecePixels, sourceWidth - x)));
                source.ReadRow(top + r, x, pixels);
                for (std::size_t i = 0; i < pixels.size(); ++i) {
                    // The block follows from the column in the whole row, not in the piece, so a
                    // block split between two pieces still adds up in one place.
                    auto& sum =
                        sums[(static_cast<std::size_t>(x) + i) / static_cast<std::size_t>(factorX)];
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += pixels[i] >> (8 * c) & 0xFF;
                    }
                }
            }
        }
        Colour* out =
            pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        for (int x = 0; x < width_; ++x) {
            // Edge blocks divide by the pixels they really cover, so they do not come out darker.
            const auto count =
                static_cast<std::uint64_t>(std::min(factorX, sourceWidth - x * factorX) * rows);
            Colour colour = 0;
            for (int c = 0; c < 3; ++c) {
                colour |=
                    static_cast<Colour>((sums[static_cast<std::size_t>(x)][c] + count / 2) / count)
                    << (8 * c);
            }
            out[x] = colour;
        }
    }
}

void BoxReducedPicture::ReadRow(int y, int firstColumn, std::span<Colour> out) {
    // Nothing is checked here: y and the columns asked for must lie within the reduced picture.
    const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + firstColumn;
    std::copy(row, row + static_cast<std::ptrdiff_t>(out.size()), out.begin());
}

} // namespace quiltor::conversion
