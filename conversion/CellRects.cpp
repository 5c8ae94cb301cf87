#include "conversion/CellRects.h"

namespace quiltor::conversion {

void CellRects::AddRow(const std::vector<Run>& runs) {
    const int y = top_ + Rows();
    std::vector<std::size_t> open;
    std::vector<std::size_t> starts;
    open.reserve(runs.size());
    std::size_t above = 0; // walks open_, which is ordered by column as runs are
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        while (above < open_.size() && rects_[open_[above]].left < run.left) {
            ++above;
        }
        const bool last = i + 1 == runs.size();
        const bool extends = above < open_.size() && rects_[open_[above]].left == run.left &&
                             rects_[open_[above]].right == run.right &&
                             rects_[open_[above]].colour == run.colour && !(last && starts.empty());
        if (extends) {
            ++rects_[open_[above]].rows;
            open.push_back(open_[above]);
            continue;
        }
        rects_.push_back(
            {.left = run.left, .right = run.right, .top = y, .rows = 1, .colour = run.colour});
        starts.push_back(rects_.size() - 1);
        open.push_back(rects_.size() - 1);
    }
    open_ = std::move(open);
    startsByRow_.push_back(std::move(starts));
}

std::vector<const CellRect*> CellRects::StartingIn(int row) const {
    std::vector<const CellRect*> cells;
    for (const std::size_t index : startsByRow_[static_cast<std::size_t>(row - top_)]) {
        cells.push_back(&rects_[index]);
    }
    return cells;
}

} // namespace quiltor::conversion
