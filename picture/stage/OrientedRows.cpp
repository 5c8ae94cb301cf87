#include "picture/stage/OrientedRows.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <utility>
#include <vector>

namespace quiltor {

namespace {

bool SwapsSides(int orientation) {
    return orientation >= 5;
}

// Stored rows read before their pixels are put: 16 colours are a cache line.
constexpr int kBandRows = 16;

// Room for a picture held whole, left as it comes (every pixel is put before it is read). A
// photo's is taken in huge pages where the system gives them on request: in 4 KiB pages, the
// faults of its first touch, with the zeroes they bring, cost more than the turn itself.
Colour* TakePixels(std::size_t count) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const std::size_t bytes = count * sizeof(Colour);
    if (bytes < kHugePage) {
        if (void* pixels = std::malloc(std::max<std::size_t>(bytes, 1))) {
            return static_cast<Colour*>(pixels);
        }
        throw std::bad_alloc();
    }
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* pixels = std::aligned_alloc(kHugePage, rounded);
    if (pixels == nullptr) {
        throw std::bad_alloc();
    }
    ::madvise(pixels, rounded, MADV_HUGEPAGE); // a hint: 4 KiB pages serve as well
    return static_cast<Colour*>(pixels);
}

} // namespace

void OrientedRows::FreeHeld::operator()(Colour* pixels) const {
    std::free(pixels);
}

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
    if (!pixels_) {
        HoldAll();
    }
    const auto width = static_cast<std::size_t>(Width());
    std::copy_n(pixels_.get() + static_cast<std::size_t>(next_) * width, width, row.begin());
    ++next_;
}

// The stored rows, a band at a time, each pixel put where it shows. A turn by a quarter puts a
// stored row into a column: a band's pixels then go a cache line of each shown row at a time.
void OrientedRows::HoldAll() {
    const int w = storedWidth_;
    const int h = storedHeight_;
    const auto shownWidth = static_cast<std::size_t>(Width());
    pixels_.reset(TakePixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)));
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

} // namespace quiltor
