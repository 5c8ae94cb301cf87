#include "picture/formats/OrientedRows.h"

#include <algorithm>
#include <utility>

namespace quiltor::formats {

namespace {

bool SwapsSides(int orientation) {
    return orientation >= 5;
}

// Stored rows read before their pixels are put: 16 colours are a cache line.
constexpr int kBandRows = 16;

} // namespace

OrientedRows::OrientedRows(std::unique_ptr<DecodedRows> stored, int orientation,
                           std::uint64_t maxPixels)
    // The size check cannot refuse here: the stored picture, of as many pixels, has passed it.
    : DecodedRows(
          "EXIF",
          static_cast<std::uint64_t>(SwapsSides(orientation) ? stored->Height() : stored->Width()),
          static_cast<std::uint64_t>(SwapsSides(orientation) ? stored->Width() : stored->Height()),
          maxPixels),
      stored_(std::move(stored)), orientation_(orientation), storedWidth_(stored_->Width()),
      storedHeight_(stored_->Height()) {}

void OrientedRows::NextRow(std::span<Colour> row) {
    if (orientation_ == 2) {
        stored_->NextRow(row);
        std::reverse(row.begin(), row.end());
        return;
    }
    if (pixels_.empty()) {
        HoldAll();
    }
    const auto width = static_cast<std::size_t>(Width());
    std::copy_n(pixels_.begin() +
                    static_cast<std::ptrdiff_t>(static_cast<std::size_t>(next_) * width),
                width, row.begin());
    ++next_;
}

// The stored rows, a band at a time, each pixel put where it shows. A turn by a quarter puts a
// stored row into a column: a band's pixels then go a cache line of each shown row at a time.
void OrientedRows::HoldAll() {
    const int w = storedWidth_;
    const int h = storedHeight_;
    const auto shownWidth = static_cast<std::size_t>(Width());
    pixels_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::vector<Colour> band(static_cast<std::size_t>(w) * kBandRows);
    const auto put = [&](auto shownAt) {
        for (int top = 0; top < h; top += kBandRows) {
            const int rows = std::min(kBandRows, h - top);
            for (int r = 0; r < rows; ++r) {
                stored_->NextRow(std::span(band).subspan(static_cast<std::size_t>(r) *
                                                             static_cast<std::size_t>(w),
                                                         static_cast<std::size_t>(w)));
            }
            for (int x = 0; x < w; ++x) {
                for (int r = 0; r < rows; ++r) {
                    const auto [sx, sy] = shownAt(x, top + r);
                    pixels_[static_cast<std::size_t>(sy) * shownWidth +
                            static_cast<std::size_t>(sx)] =
                        band[static_cast<std::size_t>(r) * static_cast<std::size_t>(w) +
                             static_cast<std::size_t>(x)];
                }
            }
        }
    };
    using Point = std::pair<int, int>;
    switch (orientation_) {
    case 3: // turned half round
        put([w, h](int x, int y) { return Point{w - 1 - x, h - 1 - y}; });
        break;
    case 4: // mirrored top to bottom
        put([h](int x, int y) { return Point{x, h - 1 - y}; });
        break;
    case 5: // mirrored along the diagonal from the top left
        put([](int x, int y) { return Point{y, x}; });
        break;
    case 6: // turned a quarter clockwise
        put([h](int x, int y) { return Point{h - 1 - y, x}; });
        break;
    case 7: // mirrored along the other diagonal
        put([w, h](int x, int y) { return Point{h - 1 - y, w - 1 - x}; });
        break;
    default: // 8: turned a quarter anticlockwise
        put([w](int x, int y) { return Point{y, w - 1 - x}; });
        break;
    }
}

} // namespace quiltor::formats
