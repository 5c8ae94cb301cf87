#pragma once

// Lays out a page for today as a browser lays out its table (each cell in the first column its
// row leaves free, spanning its columns and rows) and tells what is wrong with it, or nothing:
// the cells cover every pixel of the picture once, in the pixel's colour; every picture row has
// a cell of its own; no cell spans more than 256 rows; every width and height is the cell's
// size; and a cell begins in every column, in the picture's rows or in one last row of empty
// cells, one a column, up to the last column that needs it.
#include "platform/Colour.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace quiltor::test {

struct TodayLayout {
    std::string error; // empty when the page is right
    std::uint64_t cells = 0;
    int longestSpan = 0; // the most rows a cell spans
};

namespace layout_detail {

// The number after name= in a cell's text, or 1.
inline int Attribute(const std::string& cell, const std::string& name) {
    const auto at = cell.find(" " + name + "=");
    return at == std::string::npos ? 1 : std::atoi(cell.c_str() + at + name.size() + 2);
}

inline bool CellColour(const std::string& cell, Colour& colour) {
    const auto at = cell.find("bgcolor=#");
    if (at == std::string::npos) {
        return false;
    }
    const unsigned long rgb = std::strtoul(cell.substr(at + 9, 6).c_str(), nullptr, 16);
    colour = static_cast<Colour>((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
    return true;
}

} // namespace layout_detail

// With painted, each pixel's colour as the cells paint it, top row first; without pixel, the
// colours are not compared.
inline TodayLayout CheckTodayLayout(const std::string& page, int width, int height, int cell,
                                    const std::function<Colour(int x, int y)>& pixel,
                                    std::vector<Colour>* painted = nullptr) {
    using namespace layout_detail;
    TodayLayout result;
    const auto fail = [&result](std::string error) {
        if (result.error.empty()) {
            result.error = std::move(error);
        }
    };
    std::vector<std::uint8_t> covered(static_cast<std::size_t>(width) * height, 0);
    std::vector<std::uint8_t> begins(static_cast<std::size_t>(width), 0);
    if (painted != nullptr) {
        painted->assign(covered.size(), 0);
    }
    int y = -1;
    int cellsInRow = 0;
    int x = 0;          // where the next cell of the row is looked for
    int emptyCells = 0; // in the last row of empty cells
    for (std::size_t at = 0;
         (at = page.find("<t", at)) != std::string::npos && result.error.empty();) {
        const std::size_t end = page.find('>', at);
        const std::string tag = page.substr(at, end - at + 1);
        at = end;
        if (tag.rfind("<tr", 0) == 0) {
            if (y >= 0 && y < height && width > 0 && cellsInRow == 0) {
                fail("row " + std::to_string(y) + " has no cell of its own");
            }
            ++y;
            cellsInRow = 0;
            x = 0;
            continue;
        }
        if (tag.rfind("<td", 0) != 0) {
            continue;
        }
        ++cellsInRow;
        if (y >= height) {
            if (y > height || tag != "<td>") {
                fail("after the picture's rows comes one row of empty cells alone: " + tag);
            }
            ++emptyCells;
            continue;
        }
        ++result.cells;
        // A row's cells go left to right, each in the first column the rows above leave free.
        while (x < width && covered[static_cast<std::size_t>(y) * width + x] != 0) {
            ++x;
        }
        const int columns = Attribute(tag, "colspan");
        const int rows = Attribute(tag, "rowspan");
        const int left = x;
        x += columns;
        result.longestSpan = std::max(result.longestSpan, rows);
        Colour colour = 0;
        if (!CellColour(tag, colour)) {
            fail("a cell of the picture without a colour: " + tag);
            break;
        }
        if (left < width) {
            begins[static_cast<std::size_t>(left)] = 1;
        }
        for (int dy = 0; dy < rows && result.error.empty(); ++dy) {
            for (int dx = 0; dx < columns; ++dx) {
                const int px = left + dx;
                const int py = y + dy;
                if (px >= width || py >= height ||
                    ++covered[static_cast<std::size_t>(py) * width + px] != 1) {
                    fail("the cell " + tag + " in row " + std::to_string(y) +
                         " reaches beyond the picture or over another");
                    break;
                }
                if (painted != nullptr) {
                    (*painted)[static_cast<std::size_t>(py) * width + px] = colour;
                }
                if (pixel && pixel(px, py) != colour) {
                    fail("the cell " + tag + " in row " + std::to_string(y) +
                         " is not the colour of pixel " + std::to_string(px) + "," +
                         std::to_string(py));
                    break;
                }
            }
        }
    }
    if (!result.error.empty()) {
        return result;
    }
    const int rows = emptyCells > 0 ? y : y + 1;
    if (rows != height) {
        fail("the table has " + std::to_string(rows) + " picture rows, not " +
             std::to_string(height));
    }
    if (height > 0 && width > 0 && emptyCells == 0 && cellsInRow == 0) {
        fail("the last row has no cell of its own");
    }
    for (const std::uint8_t count : covered) {
        if (count != 1) {
            fail("a pixel is not covered once");
        }
    }
    if (result.longestSpan > 256) {
        fail("a cell spans " + std::to_string(result.longestSpan) + " rows");
    }
    // The row of empty cells reaches the last column in which no cell of the picture begins,
    // and no further; without such a column there is no such row.
    int needed = width;
    while (needed > 0 && begins[static_cast<std::size_t>(needed - 1)] != 0) {
        --needed;
    }
    if (height > 0 && emptyCells != needed) {
        fail("the row of empty cells has " + std::to_string(emptyCells) + " cells, not " +
             std::to_string(needed));
    }
    // Every size given is the cell's.
    for (const char* size : {" width=", " height=", " style=height:"}) {
        for (std::size_t at = page.find(size); at != std::string::npos;
             at = page.find(size, at + 1)) {
            if (std::atoi(page.c_str() + at + std::strlen(size)) != cell) {
                fail(std::string("a size not the cell's:") + size);
            }
        }
    }
    return result;
}

} // namespace quiltor::test
