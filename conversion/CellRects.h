#pragma once

#include "platform/Colour.h"

#include <cstdint>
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

// A horizontal run of equal colours in a row: columns [left, right).
struct Run {
    int left = 0;
    int right = 0;
    Colour colour = 0;
};

// Joins the runs of a band of rows into rectangles, greedily from the top: a run that has the
// same columns and colour as a rectangle ending in the row above extends it. Every row keeps at
// least one cell of its own (its last run starts a rectangle when all others extend), since a
// table row without cells has no height in browsers. Deterministic; memory of one band.
class CellRects {
public:
    explicit CellRects(int top) : top_(top) {}

    // The runs of the next row, left to right.
    void AddRow(const std::vector<Run>& runs);
    int Rows() const { return static_cast<int>(startsByRow_.size()); }
    // The rectangles that start in the band's row, left to right.
    std::vector<const CellRect*> StartingIn(int row) const;

private:
    int top_;
    std::vector<CellRect> rects_;
    std::vector<std::vector<std::size_t>> startsByRow_; // indices into rects_
    std::vector<std::size_t> open_; // the rectangles that reach the last row, left to right
};

} // namespace quiltor::conversion
