#include "conversion/CellRects.h"

#include <algorithm>

namespace quiltor::conversion {

void CellRects::Restart(int top) {
    first_ = next_ = openTop_ = top;
    dropped_ = 0;
    runs_ = 0;
    rowStarts_.assign(1, 0);
    rowEnds_.clear();
}

// Through pointers into room for a run a pixel, kept from row to row: this loop sees every pixel
// of the page, and the vectors' own bookkeeping would cost more than the work. The rectangles
// reaching the row above are that row's runs; a run is looked up among them only where the pixel
// above has its colour, which in a photo is seldom.
void CellRects::AddRow(std::span<const Colour> pixels) {
    const int width = static_cast<int>(pixels.size());
    const std::size_t kept = runs_;
    const std::size_t most = kept + pixels.size();
    if (lefts_.size() < most) {
        lefts_.resize(most);
        colours_.resize(most);
        rows_.resize(most);
        origins_.resize(most);
        tops_.resize(most);
    }
    // The row above, when this band has one: its runs and its pixels.
    const bool hasAbove = !rowEnds_.empty();
    std::size_t above = hasAbove ? rowStarts_[rowStarts_.size() - 2] - dropped_ : 0;
    const std::size_t aboveEnd = hasAbove ? rowStarts_.back() - dropped_ : 0;
    const Colour* const abovePixel = abovePixels_.data();
    const int* const lefts = lefts_.data();
    std::uint32_t* const allRows = rows_.data();
    const std::uint32_t* const origins = origins_.data();
    const int* const tops = tops_.data();

    int* left = lefts_.data() + kept;
    Colour* colour = colours_.data() + kept;
    std::uint32_t* rows = rows_.data() + kept;
    std::uint32_t* origin = origins_.data() + kept;
    int* top = tops_.data() + kept;
    const Colour* const pixel = pixels.data();
    bool started = false;
    int openTop = next_;
    std::size_t runs = 0;
    for (int x = 0; x < width;) {
        const Colour c = pixel[x];
        int end = x + 1;
        while (end < width && pixel[end] == c) {
            ++end;
        }
        left[runs] = x;
        colour[runs] = c;
        rows[runs] = 1;
        if (hasAbove && abovePixel[x] == c) {
            while (above != aboveEnd && lefts[above] < x) {
                ++above;
            }
            // A run above with the same columns has this colour: its first pixel has.
            if (above != aboveEnd && lefts[above] == x &&
                (above + 1 != aboveEnd ? lefts[above + 1] : width) == end &&
                (started || end < width)) {
                const bool startsAbove = allRows[above] != 0;
                const std::uint32_t start =
                    startsAbove ? static_cast<std::uint32_t>(dropped_ + above) : origins[above];
                const int rectTop = startsAbove ? next_ - 1 : tops[above];
                ++allRows[start - dropped_];
                rows[runs] = 0;
                origin[runs] = start;
                top[runs] = rectTop;
                openTop = std::min(openTop, rectTop);
            }
        }
        started = started || rows[runs] != 0;
        ++runs;
        x = end;
    }
    runs_ = kept + runs;
    openTop_ = openTop;
    rowStarts_.push_back(dropped_ + runs_);
    rowEnds_.push_back(width);
    abovePixels_.assign(pixels.begin(), pixels.end());
    ++next_;
}

int CellRects::CompleteBefore() const {
    // The last row's rectangles may go on, and so may those that reach it from above.
    return std::min(next_ - 1, openTop_);
}

void CellRects::Forget(int row) {
    const auto rows = static_cast<std::size_t>(row - first_);
    const std::size_t runs = rowStarts_[rows] - dropped_;
    // Only once the rows forgotten are many and hold at least half of what is kept, so that
    // moving the rest to the front costs little against writing them.
    constexpr std::size_t kFewRuns = std::size_t{1} << 15;
    if (runs < kFewRuns || runs * 2 < runs_) {
        return;
    }
    const auto moveToFront = [runs, this](auto& values) {
        std::copy(values.begin() + static_cast<std::ptrdiff_t>(runs),
                  values.begin() + static_cast<std::ptrdiff_t>(runs_), values.begin());
    };
    moveToFront(lefts_);
    moveToFront(colours_);
    moveToFront(rows_);
    moveToFront(origins_);
    moveToFront(tops_);
    runs_ -= runs;
    rowStarts_.erase(rowStarts_.begin(), rowStarts_.begin() + static_cast<std::ptrdiff_t>(rows));
    rowEnds_.erase(rowEnds_.begin(), rowEnds_.begin() + static_cast<std::ptrdiff_t>(rows));
    dropped_ += runs;
    first_ = row;
}

} // namespace quiltor::conversion
