#include "conversion/CellRects.h"

#include <algorithm>

namespace quiltor::conversion {

void CellRects::Restart(int top) {
    first_ = next_ = openTop_ = top;
    dropped_ = 0;
    lefts_.clear();
    colours_.clear();
    rows_.clear();
    rowStarts_.assign(1, 0);
    rowEnds_.clear();
    open_.clear();
}

void CellRects::AddRow(std::span<const Run> runs) {
    const std::size_t kept = lefts_.size();
    const std::size_t firstRun = dropped_ + kept;
    // Written through pointers: this loop sees every run of the page.
    lefts_.resize(kept + runs.size());
    colours_.resize(kept + runs.size());
    rows_.resize(kept + runs.size());
    nextOpen_.resize(runs.size());
    int* left = lefts_.data() + kept;
    Colour* colour = colours_.data() + kept;
    std::uint32_t* rows = rows_.data() + kept;
    Open* next = nextOpen_.data();
    const Open* above = open_.data();
    const Open* aboveEnd = above + open_.size();
    bool started = false; // whether a rectangle starts in this row
    int openTop = next_;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        while (above != aboveEnd && above->left < run.left) {
            ++above;
        }
        left[i] = run.left;
        colour[i] = run.colour;
        if (above != aboveEnd && above->left == run.left && above->right == run.right &&
            above->colour == run.colour && (started || i + 1 < runs.size())) {
            ++rows_[above->start - dropped_];
            rows[i] = 0;
            next[i] = *above;
            openTop = std::min(openTop, above->top);
            continue;
        }
        started = true;
        rows[i] = 1;
        next[i] = {.left = run.left,
                   .right = run.right,
                   .colour = run.colour,
                   .start = static_cast<std::uint32_t>(firstRun + i),
                   .top = next_};
    }
    open_.swap(nextOpen_);
    openTop_ = openTop;
    rowStarts_.push_back(dropped_ + lefts_.size());
    rowEnds_.push_back(runs.empty() ? 0 : runs.back().right);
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
    if (runs < kFewRuns || runs * 2 < lefts_.size()) {
        return;
    }
    lefts_.erase(lefts_.begin(), lefts_.begin() + static_cast<std::ptrdiff_t>(runs));
    colours_.erase(colours_.begin(), colours_.begin() + static_cast<std::ptrdiff_t>(runs));
    rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(runs));
    rowStarts_.erase(rowStarts_.begin(), rowStarts_.begin() + static_cast<std::ptrdiff_t>(rows));
    rowEnds_.erase(rowEnds_.begin(), rowEnds_.begin() + static_cast<std::ptrdiff_t>(rows));
    dropped_ += runs;
    first_ = row;
}

} // namespace quiltor::conversion
