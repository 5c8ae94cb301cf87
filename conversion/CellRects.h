#pragma once

#include "platform/Colour.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quiltor::conversion {

// A cell of the page for today: columns [left, right) of rows [top, top + rows) in one colour.
struct CellRect {
    int left = 0;
    int right = 0;
    int top = 0;
    int rows = 1;
    Colour colour = 0;
};

// Joins the runs of a band of rows into rectangles, greedily from the top: a run that has the
// same columns and colour as a rectangle ending in the row above extends it. Every row keeps at
// least one cell of its own (its last run starts a rectangle when all others extend), since a
// table row without cells has no height in browsers. Deterministic.
//
// A row can be written once every rectangle starting in it has ended; the rows written are then
// forgotten. A photo, whose rectangles end at once, so keeps two rows in the processor's caches
// instead of a band in memory; flat art keeps at most its band.
class CellRects {
public:
    explicit CellRects(int top) { Restart(top); }

    // Forgets everything, keeping the memory, for a band that starts at row top.
    void Restart(int top);
    // The next row, from its pixels.
    void AddRow(std::span<const Colour> pixels);
    // The rows from the band's top, or from the last forgotten, up to this one (not included)
    // have all their rectangles' heights; once the band ends, every row added has.
    int CompleteBefore() const;
    // Forgets the rows before row, which have been written.
    void Forget(int row);

    // How many rectangles start in row, at most; whether any of them is one row high.
    std::size_t RunsIn(int row) const {
        const auto at = static_cast<std::size_t>(row - first_);
        return rowStarts_[at + 1] - rowStarts_[at];
    }
    bool AnyOneRowHigh(int row) const {
        const auto at = static_cast<std::size_t>(row - first_);
        for (std::size_t i = rowStarts_[at] - dropped_; i < rowStarts_[at + 1] - dropped_; ++i) {
            if (rows_[i] == 1) {
                return true;
            }
        }
        return false;
    }

    // Calls visit(const CellRect&) for each rectangle that starts in row, left to right.
    template <typename Visit> void ForEachStartingIn(int row, Visit visit) const {
        const auto at = static_cast<std::size_t>(row - first_);
        const std::size_t end = rowStarts_[at + 1] - dropped_;
        for (std::size_t i = rowStarts_[at] - dropped_; i < end; ++i) {
            if (rows_[i] > 0) {
                visit(CellRect{.left = lefts_[i],
                               .right = i + 1 < end ? lefts_[i + 1] : rowEnds_[at],
                               .top = row,
                               .rows = static_cast<int>(rows_[i]),
                               .colour = colours_[i]});
            }
        }
    }

private:
    int first_ = 0; // the first row kept
    int next_ = 0;  // the row AddRow takes next
    // The kept rows' runs, row after row: where each starts, its colour, and the rows of the
    // rectangle it starts (0 for a run that extends one from above). Indices count every run
    // since the band's start; dropped_ of them are forgotten.
    std::size_t dropped_ = 0;
    std::vector<int> lefts_;
    std::vector<Colour> colours_;
    std::vector<std::uint32_t> rows_;
    // For a run that extends a rectangle from above: the run that starts it, counted as the
    // indices are, and the rectangle's first row.
    std::vector<std::uint32_t> origins_;
    std::vector<int> tops_;
    std::vector<std::size_t> rowStarts_; // where each kept row's runs begin, and the end
    std::vector<int> rowEnds_;           // the right edge of each kept row's last run
    std::vector<Colour> abovePixels_;    // the last row added
    int openTop_ = 0;      // the first row of the rectangles reaching the last row added
    std::size_t runs_ = 0; // kept in lefts_, colours_ and rows_, which keep their sizes
};

} // namespace quiltor::conversion
