#include "conversion/TodayPage.h"

#include "conversion/CellRects.h"
#include "platform/Paths.h"
#include "platform/Windows1252.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quiltor::conversion {

namespace {

// Rows are read this many pixels at a time; bands of rows merged together hold about this many
// pixels, up to kMaxBandRows rows, so that memory stays bounded whatever the picture's shape. A
// row wider than a band's pixels is written as runs, piece by piece.
constexpr int kPiecePixels = 1 << 16;
constexpr int kBandPixels = 1 << 20;
constexpr int kMaxBandRows = 256;

void AppendHexColour(std::string& out, Colour colour) {
    constexpr char kDigits[] = "0123456789abcdef";
    out.push_back('#');
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned byte = colour >> shift & 0xFF;
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0xF]);
    }
}

// The name as UTF-8 with the characters HTML gives a meaning escaped.
std::string TitleText(std::string_view name) {
    std::string utf8;
    for (std::size_t i = 0; i < name.size();) {
        const char32_t c = NextCharacter(name, i);
        if (c == '&') {
            utf8 += "&amp;";
        } else if (c == '<') {
            utf8 += "&lt;";
        } else {
            AppendUtf8(c, utf8);
        }
    }
    return utf8;
}

class TodayWriter {
public:
    TodayWriter(SavedTextTarget& target, const TodaySettings& settings)
        : target_(target), settings_(settings), width_(target.PictureWidth()),
          height_(target.PictureHeight()), cell_(std::to_string(settings.cell)) {}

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
        Append("</table>\n");
        target_.Finished();
    }
    std::uint64_t Cells() const { return cells_; }

private:
    void Append(std::string_view text) {
        const std::span<char> room = target_.TextSpace(text.size());
        std::memcpy(room.data(), text.data(), text.size());
        target_.TextDone(text.size());
    }

    void Head() {
        if (!settings_.fragment) {
            Append("<!DOCTYPE html>\n<meta charset=utf-8>\n<title>" +
                   TitleText(ExtractFileName(settings_.name)) +
                   "</title>\n<body style=margin:0>\n");
        }
        Append("<table border=0 cellpadding=0 cellspacing=0>\n");
        if (width_ > 0) {
            Append("<col span=" + std::to_string(width_) + " width=" + cell_ + ">\n");
        }
    }

    // The runs of row y, whole; for rows no wider than a band.
    std::vector<Run> RowRuns(int y) {
        std::vector<Colour> pixels(static_cast<std::size_t>(width_));
        target_.ReadRow(y, 0, pixels);
        std::vector<Run> runs;
        for (int x = 0; x < width_;) {
            const Colour colour = pixels[static_cast<std::size_t>(x)];
            int end = x + 1;
            while (end < width_ && pixels[static_cast<std::size_t>(end)] == colour) {
                ++end;
            }
            runs.push_back({.left = x, .right = end, .colour = colour});
            x = end;
        }
        return runs;
    }

    void MergedBand(int top, int rows) {
        CellRects rects(top);
        for (int y = top; y < top + rows; ++y) {
            rects.AddRow(RowRuns(y));
        }
        for (int y = top; y < top + rows; ++y) {
            const std::vector<const CellRect*> cells = rects.StartingIn(y);
            const bool heightOnCell = std::any_of(cells.begin(), cells.end(),
                                                  [](const CellRect* c) { return c->rows == 1; });
            std::string line = RowStart(heightOnCell);
            bool heightGiven = !heightOnCell;
            for (const CellRect* cell : cells) {
                const bool height = !heightGiven && cell->rows == 1;
                heightGiven = heightGiven || height;
                AppendCell(line, *cell, height);
            }
            line.push_back('\n');
            Append(line);
            target_.RowProgress(y + 1);
        }
    }

    // A row of runs, or of single pixels for a plain page, read and written piece by piece.
    void RunsRow(int y) {
        std::string line = RowStart(true);
        std::vector<Colour> piece(static_cast<std::size_t>(std::min(width_, kPiecePixels)));
        bool first = true;
        CellRect run{.left = 0, .right = 0, .top = y, .rows = 1, .colour = 0};
        const auto flush = [&] {
            if (run.right > run.left) {
                AppendCell(line, run, first);
                first = false;
            }
        };
        for (int x = 0; x < width_; x += kPiecePixels) {
            const int count = std::min(kPiecePixels, width_ - x);
            target_.ReadRow(y, x, std::span(piece).first(static_cast<std::size_t>(count)));
            for (int i = 0; i < count; ++i) {
                const Colour colour = piece[static_cast<std::size_t>(i)];
                if (settings_.plain || run.right == run.left || colour != run.colour) {
                    flush();
                    run.left = x + i;
                    run.colour = colour;
                }
                run.right = x + i + 1;
            }
            if (line.size() > (std::size_t{1} << 20)) {
                Append(line);
                line.clear();
            }
        }
        flush();
        line.push_back('\n');
        Append(line);
        target_.RowProgress(y + 1);
    }

    // A row whose cells all reach further down takes its height from the row itself.
    std::string RowStart(bool heightOnCell) const {
        return heightOnCell ? "<tr>" : "<tr style=height:" + cell_ + "px>";
    }

    void AppendCell(std::string& line, const CellRect& cell, bool height) {
        ++cells_;
        line += "<td";
        if (const int columns = cell.right - cell.left; columns > 1) {
            line += " colspan=" + std::to_string(columns);
        }
        if (cell.rows > 1) {
            line += " rowspan=" + std::to_string(cell.rows);
        }
        if (height) {
            line += " height=" + cell_;
        }
        line += " bgcolor=";
        AppendHexColour(line, cell.colour);
        line.push_back('>');
    }

    SavedTextTarget& target_;
    const TodaySettings& settings_;
    int width_;
    int height_;
    std::string cell_;
    std::uint64_t cells_ = 0;
};

} // namespace

std::uint64_t MakeTodayPage(SavedTextTarget& target, const TodaySettings& settings) {
    TodayWriter writer(target, settings);
    writer.Write();
    return writer.Cells();
}

} // namespace quiltor::conversion
