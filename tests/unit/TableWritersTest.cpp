/*
 * Runs the plain and the compressed table writer on made-up pictures and compares the page each
 * writes with one put together from the helpers below. A finished page is ten head lines, an
 * optional top row, the picture rows and four tail lines; Body and the fixed line indexes rely on
 * that layout. The target also records counters, reads and the save flag, so progress and failure
 * are checked along with the text. The last test sends the same pictures down the bulk path and
 * compares the bytes.
 */
#include "conversion/TableWriters.h"

#include "tests/support/FakeTarget.h"
#include "tests/support/WindowPage.h"

#include <functional>
#include <gtest/gtest.h>

namespace quiltor::test {
namespace {

using conversion::ConversionSettings;
using Lines = std::vector<std::string>;

// Red sits in the lowest byte, the reverse of the page's text: 0x0000FF is written as FF0000 and
// 0xFF0000 as 0000FF.
constexpr Colour kRed = 0x0000FF;
constexpr Colour kGreen = 0x00FF00;
constexpr Colour kBlue = 0xFF0000;

// A writer, handed the target a line at a time (run) or as saved text in bulk (runSaved).
struct Writer {
    const char* name;
    bool plain;
    void run(conversion::TableTarget& target, const ConversionSettings& settings) const {
        plain ? conversion::MakePlainTable(target, settings)
              : conversion::MakeCompressedTable(target, settings);
    }
    void runSaved(conversion::SavedTextTarget& target, const ConversionSettings& settings) const {
        plain ? conversion::MakePlainTable(target, settings)
              : conversion::MakeCompressedTable(target, settings);
    }
};
const Writer kPlain{"plain", true};
const Writer kCompressed{"compressed", false};
const Writer kWriters[] = {kPlain, kCompressed};

Lines Head(const std::string& name, int width) {
    return WindowPageHead(name, std::to_string(width));
}

Lines Tail() {
    return WindowPageTail();
}

Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::string Cell(const std::string& hex, const std::string& fill = "") {
    return "  <TD BGCOLOR=\"#" + hex + "\">" + fill + "</TD>";
}
// n goes into both WIDTH and COLSPAN. Use it for runs of two pixels or more: a single pixel is
// expected as a Cell, which has neither attribute.
std::string RunCell(int n, const std::string& hex, const std::string& fill = "") {
    return "  <TD WIDTH=\"" + std::to_string(n) + "\" COLSPAN=\"" + std::to_string(n) +
           "\" BGCOLOR=\"#" + hex + "\">" + fill + "</TD>";
}

// The picture rows of a document: what lies between the TABLE line and "</TABLE>".
Lines Body(const FakeTarget& target, std::size_t topRowLines = 0) {
    // Needs a finished page: after a write that stopped early the two iterators could cross. With
    // a top row, topRowLines is the picture's width plus 2 for the TR lines around its cells, so 4
    // for a picture two pixels wide.
    return Lines(target.lines.begin() + 10 + static_cast<std::ptrdiff_t>(topRowLines),
                 target.lines.end() - 4);
}

TEST(TableWriters, OneRedPixelWithStartSettingsGivesSeventeenLines) {
    for (const auto& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        FakeTarget target(1, 1, kRed);
        writer.run(target, {.SourceFile = "C:\\pics\\red.bmp"});
        EXPECT_EQ(target.lines, Concat({Head("red.bmp", 1),
                                        {" <TR>", "  <TD BGCOLOR=\"#FF0000\"></TD>", " </TR>"},
                                        Tail()}));
        EXPECT_TRUE(target.saveEnabled);
        EXPECT_EQ(target.column, 1);
        EXPECT_EQ(target.row, 1);
    }
}

TEST(TableWriters, PlainWritesOneCellPerPixelRowByRow) {
    auto target = FakeTarget::FromRows({{kRed, kRed, kGreen}, {kBlue, kBlue, kBlue}});
    kPlain.run(target, {});
    EXPECT_EQ(Body(target),
              (Lines{" <TR>", Cell("FF0000"), Cell("FF0000"), Cell("00FF00"), " </TR>", " <TR>",
                     Cell("0000FF"), Cell("0000FF"), Cell("0000FF"), " </TR>"}));
    EXPECT_EQ(target.columnHistory, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(target.row, 2);
}

TEST(TableWriters, CompressedWritesOneCellPerRun) {
    constexpr Colour a = 0x0AB005;
    constexpr Colour b = 0x000000;
    struct Case {
        const char* name;
        std::vector<std::vector<Colour>> rows;
        Lines body;
        std::vector<int> columns; // the column counter, once per run
    };
    const Case cases[] = {
        {"A A B A A",
         {{a, a, b, a, a}},
         {" <TR>", RunCell(2, "05B00A"), Cell("000000"), RunCell(2, "05B00A"), " </TR>"},
         {1, 3, 4}},
        {"one colour", {{b, b, b, b}}, {" <TR>", RunCell(4, "000000"), " </TR>"}, {1}},
        {"width 1", {{a}}, {" <TR>", Cell("05B00A"), " </TR>"}, {1}},
        {"a run never continues into the next row",
         {{a, a}, {a, a}},
         {" <TR>", RunCell(2, "05B00A"), " </TR>", " <TR>", RunCell(2, "05B00A"), " </TR>"},
         {1, 1}},
        // Colours are equal as whole values, not by their text: the high byte is not part of
        // the text but still ends a run.
        {"same text, other value",
         {{0x01000000 | a, a}},
         {" <TR>", Cell("05B00A"), Cell("05B00A"), " </TR>"},
         {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = FakeTarget::FromRows(c.rows);
        kCompressed.run(target, {});
        EXPECT_EQ(Body(target), c.body);
        // The counter holds the pixel where a run begins, counted from 1, not the number of the
        // cell: A A B A A has runs at pixels 1, 3 and 4.
        EXPECT_EQ(target.columnHistory, c.columns);
        EXPECT_TRUE(target.saveEnabled);
    }
}

TEST(TableWriters, RowsWiderThanWhatIsReadAtATimeAreWrittenWhole) {
    // Rows are read 65,536 pixels at a time: a run across that border, and one starting on it.
    constexpr int kPiece = 1 << 16;
    // The first row is 65,540 red pixels and 10 blue, so the first read ends inside the red run,
    // which must still come out as one cell. The second row has the same 65,550 pixels but changes
    // colour exactly where the first read ends.
    std::vector<Colour> across(kPiece + 4, kRed);
    across.insert(across.end(), 10, kBlue);
    std::vector<Colour> onTheBorder(kPiece, kBlue);
    onTheBorder.insert(onTheBorder.end(), 14, kRed);
    auto compressed = FakeTarget::FromRows({across, onTheBorder});
    kCompressed.run(compressed, {});
    EXPECT_EQ(Body(compressed),
              (Lines{" <TR>", RunCell(kPiece + 4, "FF0000"), RunCell(10, "0000FF"), " </TR>",
                     " <TR>", RunCell(kPiece, "0000FF"), RunCell(14, "FF0000"), " </TR>"}));
    // The second run starts at pixel 65,541 in one row and 65,537 in the other: the counter goes
    // on across reads and starts again at 1 with a new row.
    EXPECT_EQ(compressed.columnHistory, (std::vector<int>{1, kPiece + 5, 1, kPiece + 1}));

    auto plain = FakeTarget::FromRows({across});
    kPlain.run(plain, {});
    const Lines body = Body(plain);
    // One line per pixel plus the two TR lines. This is an ASSERT because the indexes below would
    // run past the end of a shorter body.
    ASSERT_EQ(body.size(), across.size() + 2);
    // body[0] is the row's start, so body[n] is pixel n counted from 1. Pixel 65,536 is the last
    // of the first read, and pixel 65,541 is the first blue one after 65,540 red.
    EXPECT_EQ(body[kPiece], Cell("FF0000"));
    EXPECT_EQ(body[kPiece + 5], Cell("0000FF"));
    EXPECT_EQ(plain.column, static_cast<int>(across.size()));
}

TEST(TableWriters, EmptyPicturesKeepTheFrameAndRowMarkers) {
    for (const auto& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        FakeTarget noRows(3, 0);
        writer.run(noRows, {});
        EXPECT_EQ(noRows.lines, Concat({Head("", 3), Tail()}));
        EXPECT_TRUE(noRows.saveEnabled);

        // Width 0: every row, the top row too, is its start directly followed by its end, and
        // no pixel is read.
        FakeTarget noColumns(0, 2);
        // With this set, reading a pixel raises an error, so a writer that tried to read one here
        // could not finish.
        noColumns.hasNoPixels = true;
        writer.run(noColumns, {.BrowserIndex = 1});
        EXPECT_EQ(
            noColumns.lines,
            Concat(
                {Head("", 0), {" <TR>", " </TR>", " <TR>", " </TR>", " <TR>", " </TR>"}, Tail()}));
        EXPECT_EQ(noColumns.rowsRead, 0);
        EXPECT_EQ(noColumns.columnHistory, std::vector<int>{});
        EXPECT_TRUE(noColumns.saveEnabled);
    }
}

TEST(TableWriters, TopRowOnlyForNetscapeAndIe3) {
    for (const auto& writer : kWriters) {
        for (const int browser : {0, 1, 2}) {
            SCOPED_TRACE(std::string(writer.name) + " browser " + std::to_string(browser));
            auto target = FakeTarget::FromRows({{kRed, kGreen, kBlue}});
            target.topRow = "<b>x</b>";
            writer.run(target, {.BrowserIndex = browser});
            const Lines picture{" <TR>", Cell("FF0000"), Cell("00FF00"), Cell("0000FF"), " </TR>"};
            if (browser == 1) {
                EXPECT_EQ(target.lines,
                          Concat({Head("", 3),
                                  {" <TR>", "  <TD><b>x</b></TD>", "  <TD><b>x</b></TD>",
                                   "  <TD><b>x</b></TD>", " </TR>"},
                                  picture,
                                  Tail()}));
                // The text fills three cells but is fetched once; for the other browsers it is not
                // fetched at all.
                EXPECT_EQ(target.topRowReads, 1);
            } else {
                EXPECT_EQ(target.lines, Concat({Head("", 3), picture, Tail()}));
                EXPECT_EQ(target.topRowReads, 0);
            }
        }
    }
}

TEST(TableWriters, FillTextGoesIntoEveryColouredCellUnchanged) {
    const ConversionSettings settings{.FillChars = "&nbsp;", .BrowserIndex = 1};
    auto plain = FakeTarget::FromRows({{kRed, kRed}});
    kPlain.run(plain, settings);
    EXPECT_EQ(Body(plain, 4),
              (Lines{" <TR>", Cell("FF0000", "&nbsp;"), Cell("FF0000", "&nbsp;"), " </TR>"}));
    // Index 11 is the first cell of the top row, after ten head lines and its TR. It shows the
    // target's own text, not the fill text.
    EXPECT_EQ(plain.lines[11], "  <TD>__</TD>");

    auto compressed = FakeTarget::FromRows({{kRed, kRed, kBlue}});
    kCompressed.run(compressed, settings);
    // The top row follows the picture's width of 3, not the two merged cells, hence 5 lines to
    // skip.
    EXPECT_EQ(Body(compressed, 5),
              (Lines{" <TR>", RunCell(2, "FF0000", "&nbsp;"), Cell("0000FF", "&nbsp;"), " </TR>"}));
    EXPECT_EQ(compressed.lines[11], "  <TD>__</TD>");
}

TEST(TableWriters, TitleCarriesTheFileNamePart) {
    // The name begins after the last backslash, slash or drive colon, and an empty path gives an
    // empty name. Markup characters in a name are expected in the title unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\pics\\logo.bmp", "logo.bmp"},
        {"C:logo.bmp", "logo.bmp"},
        {"/home/ann/pics/logo.bmp", "logo.bmp"},
        {"logo.bmp", "logo.bmp"},
        {"", ""},
        {"/home/ann/<i>&amp;.bmp", "<i>&amp;.bmp"},
    };
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        FakeTarget target(1, 1);
        kCompressed.run(target, {.SourceFile = path});
        EXPECT_EQ(target.lines[3], "  <TITLE> Conversion of " + name + " to HTML table</TITLE>");
    }
}

TEST(TableWriters, PictureWithoutPixelsStopsAtTheFirstPixel) {
    for (const auto& writer : kWriters) {
        for (const int browser : {0, 1}) {
            SCOPED_TRACE(std::string(writer.name) + " browser " + std::to_string(browser));
            FakeTarget target(4, 3);
            target.hasNoPixels = true;
            try {
                writer.run(target, {.BrowserIndex = browser});
                FAIL() << "no error raised";
            } catch (const Error& error) {
                EXPECT_EQ(error.message(), messages::kNotABitmap);
            }
            // Width 4 makes a top row of 6 lines, complete before the first pixel is read. The 1
            // added below is the start of the first picture row.
            const std::size_t topRow = browser == 1 ? 6 : 0;
            ASSERT_EQ(target.lines.size(), 10 + topRow + 1);
            EXPECT_EQ(target.lines.back(), " <TR>");
            // The counters name the pixel that could not be read, and saving stays off because the
            // page is unfinished.
            EXPECT_EQ(target.column, 1);
            EXPECT_EQ(target.row, 1);
            EXPECT_FALSE(target.saveEnabled);
        }
    }
}

TEST(TableWriters, RefusedLineStopsTheWriterWithEarlierLinesKept) {
    // A 2x2 picture with a top row: 10 head lines, 4 top-row lines, 2 x 4 row lines, 4 tail.
    for (const auto& writer : kWriters) {
        // Counted from 0 in a page of 26 lines: the first and last head line (0 and 9), the second
        // top-row cell (12), the end of the first picture row (17) and the last tail line (25).
        // Neighbours within a row differ in colour, so the count holds for the compressed writer
        // too.
        for (const std::size_t refused : {0u, 9u, 12u, 17u, 25u}) {
            SCOPED_TRACE(std::string(writer.name) + " line " + std::to_string(refused));
            auto target = FakeTarget::FromRows({{kRed, kGreen}, {kGreen, kBlue}});
            target.refuseLine = refused;
            try {
                writer.run(target, {.BrowserIndex = 1});
                FAIL() << "no error raised";
            } catch (const Error& error) {
                EXPECT_EQ(error.message(), messages::kLineInsertion);
            }
            EXPECT_EQ(target.lines.size(), refused);
            EXPECT_FALSE(target.saveEnabled);
        }
    }
}

// Targets that take saved text get the rows in bulk: the same bytes as line by line, the same
// last counters, and on a failure the same bytes written before it.
TEST(TableWriters, RowsInBulkAreTheLinesAsSaved) {
    struct Case {
        const char* what;
        std::vector<std::vector<Colour>> rows;
        ConversionSettings settings;
        std::string topRow;
    };
    const std::vector<Colour> mixed = {kRed, kRed, kGreen, kBlue, kBlue, kBlue, kRed};
    const Case cases[] = {
        {"start settings", {mixed, mixed}, {.SourceFile = "a.bmp"}, "__"},
        {"fill and top row",
         {mixed, {kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue}},
         {.SourceFile = "caf\xC3\xA9.bmp", .FillChars = "&nbsp;", .BrowserIndex = 1},
         "__"},
        {"text windows-1252 holds only in part, and a line break",
         {mixed},
         {.SourceFile = "\xE4\xB8\xAD.bmp",
          .FillChars = "\xC2\xB7\n\xE4\xB8\xAD",
          .BrowserIndex = 1},
         "t\xC3\xA9te"},
        {"one column", {{kRed}, {kGreen}}, {}, "__"},
        {"a long fill text", {mixed}, {.FillChars = std::string(300000, 'x')}, "__"},
        {"wider than what is read at a time",
         {std::vector<Colour>(70000, kRed), std::vector<Colour>(70001, kGreen)},
         {},
         "__"},
    };
    for (const Case& c : cases) {
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(c.what) + ", " + writer.name);
            auto lines = FakeTarget::FromRows(c.rows);
            lines.topRow = c.topRow;
            writer.run(lines, c.settings);
            auto bulk = FakeTarget::FromRows(c.rows);
            bulk.topRow = c.topRow;
            writer.runSaved(bulk, c.settings);
            // The line by line result is the yardstick, so this finds where the two paths differ,
            // not a mistake they share.
            EXPECT_EQ(bulk.saved, Saved(lines.lines));
            EXPECT_EQ(bulk.column, lines.column);
            EXPECT_EQ(bulk.row, lines.row);
            EXPECT_EQ(bulk.saveEnabled, lines.saveEnabled);
        }
    }
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        // Both paths stop at the first pixel. Whatever the bulk path has gathered by then, the
        // head, the top row and the first row's start, must reach the target before the error
        // leaves the writer.
        FakeTarget lines(4, 3);
        lines.hasNoPixels = true;
        FakeTarget bulk(4, 3);
        bulk.hasNoPixels = true;
        EXPECT_THROW(writer.run(lines, {.BrowserIndex = 1}), Error);
        EXPECT_THROW(writer.runSaved(bulk, {.BrowserIndex = 1}), Error);
        EXPECT_EQ(bulk.saved, Saved(lines.lines));
        EXPECT_EQ(bulk.column, 1);
        EXPECT_EQ(bulk.row, 1);
        EXPECT_FALSE(bulk.saveEnabled);
    }
}

} // namespace
} // namespace quiltor::test
