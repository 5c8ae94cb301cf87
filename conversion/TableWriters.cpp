#include "conversion/TableWriters.h"

#include "conversion/ColorToHex.h"
#include "conversion/Site.h"
#include "platform/Paths.h"
#include "platform/Windows1252.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace quiltor::conversion {

namespace {

constexpr std::string_view kRowStart = " <TR>";
constexpr std::string_view kRowEnd = " </TR>";
constexpr std::string_view kSinglePrefix = "  <TD BGCOLOR=\"#";
constexpr std::string_view kRunPrefix = "  <TD WIDTH=\"";
constexpr std::string_view kRunMiddle = "\" COLSPAN=\"";
constexpr std::string_view kRunColour = "\" BGCOLOR=\"#";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kColourDigits = 6;

template <typename Sink>
void WriteHead(TableJob& job, const ConversionSettings& settings, Sink& sink) {
    std::string line;
    sink.Text("<HTML>");
    sink.Text("");
    sink.Text("<HEAD>");
    line.append("  <TITLE> Conversion of ")
        .append(ExtractFileName(settings.SourceFile))
        .append(" to HTML table</TITLE>");
    sink.Text(line);
    sink.Text("  <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">");
    sink.Text("  <META NAME=\"Generator\" CONTENT=\"Norvane Quiltor Converter\">");
    sink.Text("</HEAD>");
    sink.Text("");
    sink.Text("<BODY>");
    line.assign("<TABLE BORDER=0 CELLPADDING=0 CELLSPACING=0 WIDTH=")
        .append(std::to_string(job.PictureWidth()))
        .append(">");
    sink.Text(line);
    sink.Commit();
}

template <typename Sink> void WriteTail(TableJob& job, Sink& sink) {
    std::string footer;
    footer.append("<FONT FACE=\"Arial\" SIZE=\"1\">This table is created by Quiltor <A HREF=\"")
        .append(kSiteUrl)
        .append("\">go to the creaters site.</a></FONT>");
    sink.Text("</TABLE>");
    sink.Text(footer);
    sink.Text("</BODY>");
    sink.Text("</HTML>");
    sink.Commit();
    job.Finished();
}

// The two writers differ in one detail of the top row: the plain writer moves the counter before
// it appends a cell, the compressed one after. The document is the same; only what the counter
// shows when the pane refuses a line differs, and each writer keeps its own order.
enum class CounterOrder { BeforeLine, AfterLine };

// The end of a coloured cell: the fill text and "</TD>", as lines hold it or as it is saved.
std::string CellEnd(const std::string& fillChars, bool saved) {
    std::string end = "\">";
    if (saved) {
        AppendDocumentText(fillChars, end);
        return end.append("</TD>").append(kLineEnd);
    }
    return end.append(fillChars).append("</TD>");
}

// Lines handed to the target one at a time, each cell built in a buffer that is reused, so that
// a table of millions of cells allocates nothing per cell.
class LineByLine {
public:
    static constexpr bool kCountsEveryChange = true;

    LineByLine(TableTarget& target, const std::string& fillChars)
        : target_(target), cellEnd_(CellEnd(fillChars, false)) {
        single_.append(kSinglePrefix).append(kColourDigits, '0').append(cellEnd_);
    }

    // A line of the document; Line for one of ASCII alone.
    void Text(std::string_view line) { target_.AddLine(line); }
    void Line(std::string_view line) { target_.AddLine(line); }
    void Single(Colour colour) {
        WriteColourHex(colour, single_.data() + kSinglePrefix.size());
        target_.AddLine(single_);
    }
    // Cells of single pixels from column first on, the column counter moving before each but
    // the row's first.
    void Singles(std::span<const Colour> colours, int first, TableJob& job) {
        for (std::size_t x = 0; x < colours.size(); ++x) {
            const int column = first + static_cast<int>(x);
            if (column > 0) {
                job.ColumnProgress(column + 1);
            }
            Single(colours[x]);
        }
    }
    void Run(int length, Colour colour) {
        char digits[16];
        const std::string_view n(
            digits, static_cast<std::size_t>(
                        std::to_chars(digits, digits + sizeof digits, length).ptr - digits));
        char hex[kColourDigits];
        WriteColourHex(colour, hex);
        run_.clear();
        run_.append(kRunPrefix).append(n).append(kRunMiddle).append(n).append(kRunColour);
        run_.append(hex, sizeof hex).append(cellEnd_);
        target_.AddLine(run_);
    }
    // Lines are in the target as soon as they are added.
    void Commit() {}

private:
    TableTarget& target_;
    std::string cellEnd_;
    std::string single_;
    std::string run_;
};

// Lines formatted as saved straight into the target's room, a row or a part of one at a time.
class InBulk {
public:
    static constexpr bool kCountsEveryChange = false;
    // The most a run cell takes besides the fill text: its words, two numbers of up to ten
    // digits and a colour.
    static constexpr std::size_t kLongestNumber = 10;
    static constexpr std::size_t kLongestRunCell = kRunPrefix.size() + kLongestNumber +
                                                   kRunMiddle.size() + kLongestNumber +
                                                   kRunColour.size() + kColourDigits;
    // The room asked for at a time; a longer piece of a row asks for more.
    static constexpr std::size_t kRoom = std::size_t{256} << 10;

    InBulk(SavedTextTarget& target, const std::string& fillChars)
        : target_(target), cellEnd_(CellEnd(fillChars, true)) {
        single_.append(kSinglePrefix).append(kColourDigits, '0').append(cellEnd_);
        std::memcpy(shortSingle_, single_.data(), std::min(single_.size(), kShortCell));
    }

    // A line of the document, encoded as it is saved; Line for one of ASCII alone, or one
    // encoded already.
    void Text(std::string_view line) {
        encoded_.clear();
        AppendDocumentText(line, encoded_);
        Line(encoded_);
    }
    void Line(std::string_view line) {
        Reserve(line.size() + kLineEnd.size());
        Put(line);
        Put(kLineEnd);
    }
    void Single(Colour colour) {
        const std::size_t cell = single_.size();
        Reserve(cell + kShortCell);
        if (cell <= kShortCell) {
            std::memcpy(at_, shortSingle_, kShortCell);
        } else {
            std::memcpy(at_, single_.data(), cell);
        }
        WriteColourHex(colour, at_ + kSinglePrefix.size());
        at_ += cell;
    }
    // Cells of single pixels, as many at a time as the room takes. A cell of up to 32 bytes
    // (one without fill text is 31) is copied as 32 fixed bytes, which the compiler turns into
    // two moves instead of a call; the next cell writes over the rest.
    void Singles(std::span<const Colour> colours, int, TableJob&) {
        if (single_.size() <= kShortCell) {
            // A copy of the cell the compiler may keep in registers: nothing written through
            // at_ can change it.
            std::array<char, kShortCell> cell;
            std::memcpy(cell.data(), shortSingle_, kShortCell);
            WriteSingles(colours, single_.size(),
                         [&cell](char* at) { std::memcpy(at, cell.data(), kShortCell); });
        } else {
            WriteSingles(colours, single_.size(),
                         [this](char* at) { std::memcpy(at, single_.data(), single_.size()); });
        }
    }
    void Run(int length, Colour colour) {
        Reserve(kLongestRunCell + cellEnd_.size());
        Put(kRunPrefix);
        const char* digits = at_;
        at_ = std::to_chars(at_, at_ + 10, length).ptr;
        const std::string_view n(digits, static_cast<std::size_t>(at_ - digits));
        Put(kRunMiddle);
        Put(n);
        Put(kRunColour);
        WriteColourHex(colour, at_);
        at_ += kColourDigits;
        Put(cellEnd_);
    }
    // Hands what is formatted to the target.
    void Commit() {
        if (at_ != start_) {
            target_.TextDone(static_cast<std::size_t>(at_ - start_));
        }
        start_ = at_ = end_ = nullptr;
    }

private:
    template <typename CopyCell>
    void WriteSingles(std::span<const Colour> colours, std::size_t cell, CopyCell copyCell) {
        while (!colours.empty()) {
            Reserve(cell + kShortCell);
            const std::size_t fit = std::min<std::size_t>(
                colours.size(), (static_cast<std::size_t>(end_ - at_) - kShortCell) / cell);
            // Kept in a register: the cells' bytes could otherwise be the pointer itself.
            char* at = at_;
            for (std::size_t x = 0; x < fit; ++x) {
                copyCell(at);
                WriteColourHex(colours[x], at + kSinglePrefix.size());
                at += cell;
            }
            at_ = at;
            colours = colours.subspan(fit);
        }
    }

    void Reserve(std::size_t bytes) {
        if (static_cast<std::size_t>(end_ - at_) >= bytes) {
            return;
        }
        Commit();
        const std::span<char> room = target_.TextSpace(std::max(bytes, kRoom));
        start_ = at_ = room.data();
        end_ = room.data() + room.size();
    }
    void Put(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }

    static constexpr std::size_t kShortCell = 32;

    SavedTextTarget& target_;
    std::string cellEnd_;
    std::string single_;
    std::string encoded_;
    char shortSingle_[kShortCell] = {};
    char* start_ = nullptr;
    char* at_ = nullptr;
    char* end_ = nullptr;
};

template <typename Sink>
void WriteTopRow(TableJob& job, const ConversionSettings& settings, CounterOrder order,
                 Sink& sink) {
    if (settings.BrowserIndex != kTopRowBrowserIndex) {
        return;
    }
    const int width = job.PictureWidth();
    const std::string cell = "  <TD>" + job.TopRowText() + "</TD>";
    sink.Line(kRowStart);
    if constexpr (Sink::kCountsEveryChange) {
        for (int n = 1; n <= width; ++n) {
            if (order == CounterOrder::BeforeLine) {
                job.ColumnProgress(n);
                sink.Line(cell);
            } else {
                sink.Line(cell);
                job.ColumnProgress(n);
            }
        }
    } else {
        // Encoded once, and written as often as there are columns.
        std::string saved;
        AppendDocumentText(cell, saved);
        for (int n = 1; n <= width; ++n) {
            sink.Line(saved);
        }
        if (width > 0) {
            job.ColumnProgress(width);
        }
    }
    sink.Line(kRowEnd);
    sink.Commit();
}

// A picture's row, read a piece at a time: rows of any width then take the same memory.
class RowPieces {
public:
    static constexpr int kPiece = 1 << 16; // pixels

    RowPieces(TableJob& job, int width)
        : job_(job), width_(std::max(width, 0)),
          buffer_(static_cast<std::size_t>(std::min(width_, kPiece))) {}

    bool Empty() const { return width_ == 0; }
    // Reads the first piece of row y.
    void Start(int y) {
        y_ = y;
        Read(0);
    }
    // The piece in hand and the column it starts at; Next reads the following one, false at the
    // row's end.
    std::span<const Colour> Piece() const { return piece_; }
    int First() const { return first_; }
    bool Next() {
        const int next = first_ + static_cast<int>(piece_.size());
        if (next >= width_) {
            return false;
        }
        Read(next);
        return true;
    }

private:
    void Read(int first) {
        first_ = first;
        const auto count = static_cast<std::size_t>(std::min(width_ - first, kPiece));
        job_.ReadRow(y_, first, std::span(buffer_).first(count));
        piece_ = std::span(buffer_).first(count);
    }

    TableJob& job_;
    int width_;
    std::vector<Colour> buffer_;
    std::span<const Colour> piece_;
    int first_ = 0;
    int y_ = 0;
};

// Starts row y: its opening line and row counter, then, when the row has pixels, the column
// counter at 1 and the row's first piece of colours. The counter moves before the read so that
// a picture without pixels stops the writer with both counters at 1, the row's opening line
// written.
template <typename Sink> void StartRow(TableJob& job, int y, RowPieces& row, Sink& sink) {
    sink.Line(kRowStart);
    sink.Commit();
    job.RowProgress(y + 1);
    if (!row.Empty()) {
        job.ColumnProgress(1);
        row.Start(y);
    }
}

// The whole document: the frame, the top row and the picture rows, each row's cells written by
// writeCells, which returns the column counter's last value for the row.
template <typename Sink, typename WriteCells>
void WriteTable(TableJob& job, Sink& sink, const ConversionSettings& settings,
                CounterOrder topRowOrder, WriteCells writeCells) {
    WriteHead(job, settings, sink);
    WriteTopRow(job, settings, topRowOrder, sink);
    const int height = job.PictureHeight();
    RowPieces row(job, job.PictureWidth());
    for (int y = 0; y < height; ++y) {
        StartRow(job, y, row, sink);
        const int lastColumn = row.Empty() ? 0 : writeCells(row, sink);
        sink.Line(kRowEnd);
        sink.Commit();
        if constexpr (!Sink::kCountsEveryChange) {
            if (lastColumn > 1) {
                job.ColumnProgress(lastColumn);
            }
        }
    }
    WriteTail(job, sink);
}

// A run of equal pixels as it is found, which may go on in the next piece of its row.
struct Run {
    Colour colour;
    int start; // its first column, from 0
};

// Writes a run ending before column end; the column counter shows where it starts, counted from
// 1, before its cell is written, except for the row's first run.
template <typename Sink> void WriteRun(TableJob& job, Run run, int end, Sink& sink) {
    if constexpr (Sink::kCountsEveryChange) {
        if (run.start > 0) {
            job.ColumnProgress(run.start + 1);
        }
    }
    const int length = end - run.start;
    if (length == 1) {
        sink.Single(run.colour);
    } else {
        sink.Run(length, run.colour);
    }
}

template <typename Target, typename Sink>
void WritePlain(Target& target, const ConversionSettings& settings) {
    Sink sink(target, settings.FillChars);
    WriteTable(target, sink, settings, CounterOrder::BeforeLine,
               [&target](RowPieces& row, Sink& to) {
                   do {
                       to.Singles(row.Piece(), row.First(), target);
                   } while (row.Next());
                   return row.First() + static_cast<int>(row.Piece().size());
               });
}

template <typename Target, typename Sink>
void WriteCompressed(Target& target, const ConversionSettings& settings) {
    Sink sink(target, settings.FillChars);
    WriteTable(target, sink, settings, CounterOrder::AfterLine,
               [&target](RowPieces& row, Sink& to) {
                   Run run{row.Piece().front(), 0};
                   do {
                       const std::span<const Colour> piece = row.Piece();
                       const int first = row.First();
                       const auto begin = piece.begin();
                       const auto end = piece.end();
                       for (auto it = begin; it != end;) {
                           if (*it != run.colour) {
                               const int column = first + static_cast<int>(it - begin);
                               WriteRun(target, run, column, to);
                               run = {*it, column};
                           }
                           // The run goes on as far as its colour does, into the next piece maybe.
                           const Colour colour = run.colour;
                           ++it;
                           while (it != end && *it == colour) {
                               ++it;
                           }
                       }
                   } while (row.Next());
                   WriteRun(target, run, row.First() + static_cast<int>(row.Piece().size()), to);
                   return run.start + 1;
               });
}

} // namespace

void MakePlainTable(TableTarget& target, const ConversionSettings& settings) {
    WritePlain<TableTarget, LineByLine>(target, settings);
}

void MakePlainTable(SavedTextTarget& target, const ConversionSettings& settings) {
    WritePlain<SavedTextTarget, InBulk>(target, settings);
}

void MakeCompressedTable(TableTarget& target, const ConversionSettings& settings) {
    WriteCompressed<TableTarget, LineByLine>(target, settings);
}

void MakeCompressedTable(SavedTextTarget& target, const ConversionSettings& settings) {
    WriteCompressed<SavedTextTarget, InBulk>(target, settings);
}

} // namespace quiltor::conversion
