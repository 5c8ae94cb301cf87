#include "conversion/CellRects.h"

#include <algorithm>

namespace quiltor::conversion {

void CellRects::Restart(int top) {
    first_ = next_ = openTop_ = top;
    dropped_ = 0;
    runs_ = 0;
    rowStarts_.assign(1, 0);
    rowEnds_.clear();
    openCount_ = 0;
}

// Through pointers into room for a run a pixel, kept from row to row: this loop sees every pixel
// of the page, and the vectors' own bookkeeping would cost more than the work.
void CellRects::AddRow(std::span<const Colour> pixels) {
    const int width = static_cast<int>(pixels.size());
    const std::size_t kept = runs_;
    const std::size_t most = kept + pixels.size();
    if (lefts_.size() < most) {
        lefts_.resize(most);
        colours_.resize(most);
        rows_.resize(most);
    }
    if (nextOpen_.size() < pixels.size()) {
        nextOpen_.resize(pixels.size());
    }
    int* left = lefts_.data() + kept;
    Colour* colour = colours_.data() + kept;
    std::uint32_t* rows = rows_.data() + kept;
    std::uint32_t* startRows = rows_.data() - dropped_;
    Open* next = nextOpen_.data();
    const Open* above = open_.data();
    const Open* const aboveEnd = above + openCount_;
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
        while (above != aboveEnd && above->left < x) {
            ++above;
        }
        left[runs] = x;
        colour[runs] = c;
        if (above != aboveEnd && above->left == x && above->right == end && above->colour == c &&
            (started || end < width)) {
            ++startRows[above->start];
            rows[runs] = 0;
            next[runs] = *above;
            openTop = std::min(openTop, above->top);
        } else {
            started = true;
            rows[runs] = 1;
            next[runs] = {.left = x,
                          .right = end,
                          .colour = c,
                          .start = static_cast<std::uint32_t>(dropped_ + kept + runs),
                          .top = next_};
        }
        ++runs;
        x = end;
    }
    runs_ = kept + runs;
    open_.swap(nextOpen_);
    openCount_ = runs;
    openTop_ = openTop;
    rowStarts_.push_back(dropped_ + runs_);
    rowEnds_.push_back(width);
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
    runs_ -= runs;
    rowStarts_.erase(rowStarts_.begin(), rowStarts_.begin() + static_cast<std::ptrdiff_t>(rows));
    rowEnds_.erase(rowEnds_.begin(), rowEnds_.begin() + static_cast<std::ptrdiff_t>(rows));
    dropped_ += runs;
    first_ = row;
}

} // namespace quiltor::conversion
