#include "conversion/TableWriters.h"

#include "conversion/ColorToHex.h"
#include "conversion/Site.h"
#include "platform/Paths.h"

#include <charconv>
#include <vector>

namespace quiltor::conversion {

namespace {

constexpr std::string_view kRowStart = " <TR>";
constexpr std::string_view kRowEnd = " </TR>";

void WriteHead(TableTarget& target, const ConversionSettings& settings) {
    const int width = target.PictureWidth();
    std::string line;
    target.AddLine("<HTML>");
    target.AddLine("");
    target.AddLine("<HEAD>");
    line.append("  <TITLE> Conversion of ")
        .append(ExtractFileName(settings.SourceFile))
        .append(" to HTML table</TITLE>");
    target.AddLine(line);
    target.AddLine(
        "  <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">");
    target.AddLine("  <META NAME=\"Generator\" CONTENT=\"Norvane Quiltor Converter\">");
    target.AddLine("</HEAD>");
    target.AddLine("");
    target.AddLine("<BODY>");
    line.assign("<TABLE BORDER=0 CELLPADDING=0 CELLSPACING=0 WIDTH=")
        .append(std::to_string(width))
        .append(">");
    target.AddLine(line);
}

void WriteTail(TableTarget& target) {
    std::string footer;
    footer.append("<FONT FACE=\"Arial\" SIZE=\"1\">This table is created by Quiltor <A HREF=\"")
        .append(kSiteUrl)
        .append("\">go to the creaters site.</a></FONT>");
    target.AddLine("</TABLE>");
    target.AddLine(footer);
    target.AddLine("</BODY>");
    target.AddLine("</HTML>");
    target.EnableSave();
}

// The two writers differ in one detail of the top row: the plain writer moves the counter before
// it appends a cell, the compressed one after. The document is the same; only what the counter
// shows when the pane refuses a line differs, and each writer keeps its own order.
enum class CounterOrder { BeforeLine, AfterLine };

void WriteTopRow(TableTarget& target, const ConversionSettings& settings, CounterOrder order) {
    if (settings.BrowserIndex != kTopRowBrowserIndex) {
        return;
    }
    const int width = target.PictureWidth();
    const std::string cell = "  <TD>" + target.TopRowText() + "</TD>";
    target.AddLine(kRowStart);
    for (int n = 1; n <= width; ++n) {
        if (order == CounterOrder::BeforeLine) {
            target.SetColumnPanel(n);
            target.AddLine(cell);
        } else {
            target.AddLine(cell);
            target.SetColumnPanel(n);
        }
    }
    target.AddLine(kRowEnd);
}

// Builds the cell lines in buffers that are reused for every cell, so that a table of millions
// of cells allocates nothing per cell.
class CellBuilder {
public:
    explicit CellBuilder(const std::string& fillChars) : fillChars_(fillChars) {
        single_.append(kSinglePrefix)
            .append(6, '0')
            .append("\">")
            .append(fillChars)
            .append("</TD>");
    }

    std::string_view Single(Colour colour) {
        WriteColourHex(colour, single_.data() + kSinglePrefix.size());
        return single_;
    }

    std::string_view Run(int length, Colour colour) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, length).ptr;
        const std::string_view n(digits, static_cast<std::size_t>(end - digits));
        char hex[6];
        WriteColourHex(colour, hex);
        run_.clear();
        run_.append("  <TD WIDTH=\"")
            .append(n)
            .append("\" COLSPAN=\"")
            .append(n)
            .append("\" BGCOLOR=\"#")
            .append(hex, sizeof hex)
            .append("\">")
            .append(fillChars_)
            .append("</TD>");
        return run_;
    }

private:
    static constexpr std::string_view kSinglePrefix = "  <TD BGCOLOR=\"#";
    const std::string& fillChars_;
    std::string single_;
    std::string run_;
};

// Starts row y: its opening line and row counter, then, when the row has pixels, the column
// counter at 1 and the row's colours. The counter moves before the read so that a picture
// without pixels stops the writer with both counters at 1.
void StartRow(TableTarget& target, int y, std::vector<Colour>& row) {
    target.AddLine(kRowStart);
    target.SetRowPanel(y + 1);
    if (!row.empty()) {
        target.SetColumnPanel(1);
        target.ReadRow(y, row);
    }
}

// The frame, the top row and the picture rows, each row's cells written by writeCells.
template <typename WriteCells>
void WriteTable(TableTarget& target, const ConversionSettings& settings, CounterOrder topRowOrder,
                WriteCells writeCells) {
    WriteHead(target, settings);
    WriteTopRow(target, settings, topRowOrder);

    const int width = target.PictureWidth();
    const int height = target.PictureHeight();
    std::vector<Colour> row(static_cast<std::size_t>(width > 0 ? width : 0));
    CellBuilder cells(settings.FillChars);
    for (int y = 0; y < height; ++y) {
        StartRow(target, y, row);
        writeCells(row, cells);
        target.AddLine(kRowEnd);
    }

    WriteTail(target);
}

} // namespace

void MakePlainTable(TableTarget& target, const ConversionSettings& settings) {
    WriteTable(target, settings, CounterOrder::BeforeLine,
               [&target](const std::vector<Colour>& row, CellBuilder& cells) {
                   const int width = static_cast<int>(row.size());
                   for (int x = 0; x < width; ++x) {
                       if (x > 0) {
                           target.SetColumnPanel(x + 1);
                       }
                       target.AddLine(cells.Single(row[static_cast<std::size_t>(x)]));
                   }
               });
}

void MakeCompressedTable(TableTarget& target, const ConversionSettings& settings) {
    WriteTable(target, settings, CounterOrder::AfterLine,
               [&target](const std::vector<Colour>& row, CellBuilder& cells) {
                   const auto begin = row.cbegin();
                   const auto end = row.cend();
                   for (auto it = begin; it != end;) {
                       // The counter shows the first column of the run, counted from 1.
                       if (it != begin) {
                           target.SetColumnPanel(static_cast<int>(it - begin) + 1);
                       }
                       const Colour colour = *it;
                       auto runEnd = it + 1;
                       while (runEnd != end && *runEnd == colour) {
                           ++runEnd;
                       }
                       const int length = static_cast<int>(runEnd - it);
                       target.AddLine(length == 1 ? cells.Single(colour)
                                                  : cells.Run(length, colour));
                       it = runEnd;
                   }
               });
}

} // namespace quiltor::conversion
