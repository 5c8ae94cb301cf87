// The page for today's writer on shapes large enough to reach its limits (bands of 256 rows and
// 1 Mi pixels, rows read in pieces of 64 Ki pixels, rows wider than a band), laid out as a
// browser lays out its table: every pixel covered once in its colour, cells counted as the
// writer counts them, and no cell taller than a band.
#include "tests/support/TodayLayout.h"

#include "conversion/Resampler.h"
#include "conversion/ShapedTarget.h"
#include "conversion/TodayPage.h"
#include "tests/support/FakeTarget.h"

#include <gtest/gtest.h>
#include <random>

namespace quiltor {
namespace {

struct Shape {
    const char* name;
    int width;
    int height;
    // The colour of pixel (x, y).
    Colour (*pixel)(int x, int y);
};

Colour Flat(int, int) {
    return 0x2040F0;
}
// Stripes of 7 columns, and a block every 90 rows: runs, rectangles and rows alike.
Colour Stripes(int x, int y) {
    return (x / 7 + y / 90) % 3 == 0 ? 0xFF0000 : (x / 7) % 2 == 0 ? 0x00FF00 : 0x0000FF;
}
Colour Noise(int x, int y) {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 2246822519u;
    h ^= h >> 15;
    return h % 3 == 0 ? 0x000000 : h & 0xFFFFFF;
}

const Shape kShapes[] = {
    {"two-by-600-flat", 2, 600, Flat},     // rectangles cut into bands of 256 rows
    {"60000-by-1", 60'000, 1, Stripes},    // a row in a piece, one band
    {"70000-by-3", 70'000, 3, Stripes},    // rows in two pieces
    {"1100000-by-2", 1'100'000, 2, Noise}, // rows wider than a band: runs
    {"300-by-700-stripes", 300, 700, Stripes},
    {"61-by-37-noise", 61, 37, Noise},
    {"1-by-1", 1, 1, Flat},
};

struct Kind {
    const char* name;
    conversion::TodaySettings settings;
};

const Kind kKinds[] = {
    {"merged", {}},
    {"runs", {.merge = false}},
    {"plain", {.plain = true}},
    {"cells", {.cell = 3}},
};

TEST(TodayLayout, LargeShapesAreLaidOutRight) {
    for (const Shape& shape : kShapes) {
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(shape.name) + " " + kind.name);
            std::vector<std::vector<Colour>> rows;
            for (int y = 0; y < shape.height; ++y) {
                std::vector<Colour> row;
                for (int x = 0; x < shape.width; ++x) {
                    row.push_back(shape.pixel(x, y));
                }
                rows.push_back(std::move(row));
            }
            test::FakeTarget target = test::FakeTarget::FromRows(rows);
            const std::uint64_t written = conversion::MakeTodayPage(target, kind.settings);
            const test::TodayLayout layout = test::CheckTodayLayout(
                target.saved, shape.width, shape.height, kind.settings.cell, shape.pixel);
            EXPECT_EQ(layout.error, "");
            EXPECT_EQ(layout.cells, written);
            EXPECT_LE(layout.longestSpan, 256);
            if (kind.settings.plain) {
                EXPECT_EQ(written, static_cast<std::uint64_t>(shape.width) * shape.height);
            }
        }
    }
}

TEST(TodayLayout, ABandHoldsAtMost256RowsAndRunsMergeWithinIt) {
    // Two columns of two colours: the left one a tall cell a band, the right one a cell a row,
    // since every row keeps a cell of its own.
    std::vector<std::vector<Colour>> rows(600, std::vector<Colour>{0xFF0000, 0x00FF00});
    test::FakeTarget target = test::FakeTarget::FromRows(rows);
    conversion::MakeTodayPage(target, {});
    const test::TodayLayout layout = test::CheckTodayLayout(
        target.saved, 2, 600, 1, [](int x, int) { return x == 0 ? 0xFF0000u : 0x00FF00u; });
    EXPECT_EQ(layout.error, "");
    EXPECT_EQ(layout.longestSpan, 256);
    // Bands of 256, 256 and 88 rows: three tall cells on the left, a cell a row on the right.
    EXPECT_EQ(layout.cells, 3u + 600u);
}

// Progress is told in the rows of the picture the target shows, whatever size the page's picture
// was resampled to, so that a bar ends at 100 % and the row counter at the picture's height.
TEST(TodayLayout, ProgressIsToldInTheShownPicturesRows) {
    for (const auto& [shownHeight, shapedHeight] : {std::pair{40, 120}, {40, 4}, {7, 7}}) {
        test::FakeTarget target(5, shownHeight, 0x123456);
        conversion::JobPicture shown(target);
        conversion::ResampledPicture shaped(shown, 5, shapedHeight);
        conversion::ShapedTarget writing(target, shaped);
        conversion::MakeTodayPage(writing, {});
        EXPECT_EQ(target.row, shownHeight) << shapedHeight;
    }
}

} // namespace
} // namespace quiltor
