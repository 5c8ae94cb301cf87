#include "conversion/TodayPage.h"

#include "conversion/CellRects.h"
#include "conversion/PageText.h"
#include "platform/Paths.h"
#include "platform/Windows1252.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace quiltor::conversion {

namespace {

// Rows are read this many pixels at a time; bands of rows merged together hold about this many
// pixels, up to kMaxBandRows rows, so that memory stays bounded whatever the picture's shape. A
// row wider than a band's pixels is written as runs, piece by piece.
constexpr int kPiecePixels = 1 << 16;
constexpr int kBandPixels = 1 << 20;
constexpr int kMaxBandRows = 256;

// The most one cell takes: "<td colspan=N rowspan=N height=N bgcolor=#rrggbb>".
constexpr std::size_t kLongestCell = 4 + 9 + PageText::kLongestNumber + 9 +
                                     PageText::kLongestNumber + 8 + PageText::kLongestNumber + 17;

// Writes "<td colspan=N rowspan=N height=N bgcolor=#rrggbb>" at at, each size only where it is
// needed (height 0: none), and returns where the cell ends. A photo's cell, nearly every one of
// its cells, is one copy and its colour.
[[gnu::always_inline]] inline char* PutCell(char* at, int columns, int rows, int height,
                                            Colour colour) {
    if (columns == 1 && rows == 1 && height == 0) {
        at = PageText::Text(at, "<td bgcolor=");
    } else {
        at = PageText::Text(at, "<td");
        if (columns > 1) {
            at = PageText::Number(PageText::Text(at, " colspan="), columns);
        }
        if (rows > 1) {
            at = PageText::Number(PageText::Text(at, " rowspan="), rows);
        }
        if (height > 0) {
            at = PageText::Number(PageText::Text(at, " height="), height);
        }
        at = PageText::Text(at, " bgcolor=");
    }
    at = PageText::ColourAt(at, colour);
    *at = '>';
    return at + 1;
}

// The name as UTF-8 with the characters HTML gives a meaning in text and in a quoted attribute
// escaped.
std::string EscapedText(std::string_view name) {
    std::string utf8;
    for (std::size_t i = 0; i < name.size();) {
        const char32_t c = NextCharacter(name, i);
        if (c == '&') {
            utf8 += "&amp;";
        } else if (c == '<') {
            utf8 += "&lt;";
        } else if (c == '"') {
            utf8 += "&quot;";
        } else {
            AppendUtf8(c, utf8);
        }
    }
    return utf8;
}

// What the table is to assistive technology: one image with a name, or decoration. Without it a
// screen reader walks a table of hundreds of blank cells.
std::string TableRole(const TodaySettings& settings) {
    const std::string alt =
        settings.alt ? *settings.alt : std::string(ExtractFileName(settings.name));
    if (alt.empty()) {
        return " role=presentation";
    }
    return " role=img aria-label=\"" + EscapedText(alt) + "\"";
}

class TodayWriter {
public:
    TodayWriter(SavedTextTarget& target, const TodaySettings& settings)
        : target_(target), settings_(settings), text_(target), width_(target.PictureWidth()),
          height_(target.PictureHeight()),
          cellStarts_(static_cast<char*>(std::calloc(static_cast<std::size_t>(width_) + 1, 1))) {
        if (!cellStarts_) {
            throw std::bad_alloc();
        }
    }

    void Write() {
        Head();
        if (settings_.merge && !settings_.plain && width_ <= kBandPixels) {
            const int band = std::clamp(kBandPixels / std::max(width_, 1), 1, kMaxBandRows);
            for (int top = 0; top < height_; top += band) {
                MergedBand(top, std::min(band, height_ - top));
            }
        } else {
            for (int y = 0; y < height_; ++y) {
                RunsRow(y);
            }
        }
        ColumnRow();
        text_.Write("</table>\n");
        text_.Commit();
        target_.Finished();
    }
    std::uint64_t Cells() const { return cells_; }

private:
    void Head() {
        if (!settings_.fragment) {
            // Mail programs that darken pages for a dark theme leave one that asks for light
            // colours alone, and a darkened picture is a wrong one.
            text_.Write("<!DOCTYPE html>\n<meta charset=utf-8>\n"
                        "<meta name=color-scheme content=\"light only\">\n<title>" +
                        EscapedText(ExtractFileName(settings_.name)) +
                        "</title>\n<body style=margin:0>\n");
        }
        text_.Write("<table border=0 cellpadding=0 cellspacing=0" + TableRole(settings_) + ">\n");
        if (width_ > 0) {
            text_.Write("<col span=" + std::to_string(width_) +
                        " width=" + std::to_string(settings_.cell) + ">\n");
        }
    }

    // Rows are written as soon as their rectangles' heights are known, a photo's one row behind
    // the row read, flat art's at the latest when its band ends.
    void MergedBand(int top, int rows) {
        rects_.Restart(top);
        int written = top;
        row_.resize(static_cast<std::size_t>(width_));
        for (int y = top; y < top + rows; ++y) {
            target_.ReadRow(y, 0, row_);
            rects_.AddRow(std::span<const Colour>(row_));
            for (const int complete = rects_.CompleteBefore(); written < complete; ++written) {
                MergedRow(written);
            }
            rects_.Forget(written);
        }
        for (; written < top + rows; ++written) {
            MergedRow(written);
        }
    }

    void MergedRow(int y) {
        // A row whose cells all reach further down takes its height from the row itself;
        // otherwise its first cell of one row carries it.
        bool single = rects_.AnyOneRowHigh(y);
        RowStart(single);
        text_.Reserve(rects_.RunsIn(y) * kLongestCell + 1);
        char* at = text_.Cursor();
        rects_.ForEachStartingIn(y, [&](const CellRect& cell) {
            const bool height = single && cell.rows == 1;
            single = single && !height;
            at = PutCell(at, cell.right - cell.left, cell.rows, height ? settings_.cell : 0,
                         cell.colour);
            cellStarts_[static_cast<std::size_t>(cell.left)] = 1;
            ++cells_;
        });
        *at++ = '\n';
        text_.Advance(at);
        target_.RowProgress(y + 1);
    }

    // A row of runs, or of single pixels for a plain page, read and written piece by piece,
    // each piece's cells through a pointer of its own into room for all of them.
    void RunsRow(int y) {
        RowStart(true);
        row_.resize(static_cast<std::size_t>(std::min(width_, kPiecePixels)));
        int height = settings_.cell; // on the row's first cell
        int left = 0;
        Colour colour = 0;
        for (int x = 0; x < width_; x += kPiecePixels) {
            const int count = std::min(kPiecePixels, width_ - x);
            target_.ReadRow(y, x, std::span(row_).first(static_cast<std::size_t>(count)));
            // The cells this piece ends, and the one the row's end may end.
            text_.Reserve((static_cast<std::size_t>(count) + 1) * kLongestCell + 1);
            char* at = text_.Cursor();
            const Colour* pixels = row_.data();
            int i = 0;
            if (x == 0) {
                colour = pixels[0];
                i = 1;
            }
            for (; i < count; ++i) {
                const Colour next = pixels[i];
                if (settings_.plain || next != colour) {
                    at = PutCell(at, x + i - left, 1, height, colour);
                    cellStarts_[static_cast<std::size_t>(left)] = 1;
                    ++cells_;
                    height = 0;
                    left = x + i;
                    colour = next;
                }
            }
            text_.Advance(at);
        }
        if (width_ > 0) {
            Cell(left, width_ - left, 1, height > 0, colour);
        }
        text_.Reserve(1);
        text_.Put('\n');
        target_.RowProgress(y + 1);
    }

    void RowStart(bool heightOnCell) {
        text_.Reserve(16 + PageText::kLongestNumber);
        if (heightOnCell) {
            text_.Put("<tr>");
        } else {
            text_.Put("<tr style=height:");
            text_.PutNumber(settings_.cell);
            text_.Put("px>");
        }
    }

    void Cell(int left, int columns, int rows, bool height, Colour colour) {
        ++cells_;
        cellStarts_[static_cast<std::size_t>(left)] = 1;
        // Room for the row's line end too.
        text_.Reserve(kLongestCell + 1);
        text_.Advance(PutCell(text_.Cursor(), columns, rows, height ? settings_.cell : 0, colour));
    }

    // WebKit (Safari, Apple Mail) gives no width to a column in which no cell begins, and so
    // squeezes every flat picture. A last row of empty cells, which takes no height, begins one
    // in every column up to the last such column; a picture whose every column has a cell of its
    // own (a photo) needs none. Spanning cells would be shorter, but WebKit then shrinks columns
    // wider than one pixel.
    void ColumnRow() {
        int columns = width_;
        while (columns > 0 && cellStarts_[static_cast<std::size_t>(columns - 1)] != 0) {
            --columns;
        }
        if (columns == 0 || height_ == 0) {
            return;
        }
        text_.Write("<tr>");
        for (int x = 0; x < columns; ++x) {
            text_.Write("<td>");
        }
        text_.Write("\n");
    }

    SavedTextTarget& target_;
    const TodaySettings& settings_;
    PageText text_;
    int width_;
    int height_;
    // 1 where a cell begins in the column. From calloc: the pages of a row of 2^28 pixels that
    // a count cut short never reaches cost nothing.
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char[], Free> cellStarts_;
    std::vector<Colour> row_;
    CellRects rects_{0};
    std::uint64_t cells_ = 0;
};

} // namespace

std::uint64_t MakeTodayPage(SavedTextTarget& target, const TodaySettings& settings) {
    TodayWriter writer(target, settings);
    writer.Write();
    return writer.Cells();
}

} // namespace quiltor::conversion
