// Shaping pictures whose headers declare far more pixels than memory should hold: the budget
// search's held copy, the block reduction before libswscale, and resampling sides libswscale
// cannot set up.
#include "conversion/BoxReducedPicture.h"
#include "conversion/HeldPicture.h"
#include "conversion/Resampler.h"
#include "platform/Error.h"
#include "tests/support/TempDirTest.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace quiltor::conversion {
namespace {

// A picture whose pixels are made when read, so that one of 2^26 pixels costs no memory.
class MadePicture final : public PictureSource {
public:
    MadePicture(int width, int height, std::function<Colour(int, int)> pixel)
        : width_(width), height_(height), pixel_(std::move(pixel)) {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = pixel_(firstColumn + static_cast<int>(i), y);
        }
    }

private:
    int width_;
    int height_;
    std::function<Colour(int, int)> pixel_;
};

std::vector<Colour> Row(PictureSource& picture, int y) {
    std::vector<Colour> row(static_cast<std::size_t>(picture.Width()));
    picture.ReadRow(y, 0, row);
    return row;
}

// Blocks at the right and bottom edges are smaller: their means are of the pixels they have.
TEST(BoxReduction, EachPixelIsTheMeanOfItsBlock) {
    // Red is 10 x + 100 y, green 255 in the top row only, blue 1 everywhere; means are rounded
    // half up (green's 127.5 is 128).
    MadePicture source(5, 3, [](int x, int y) {
        return static_cast<Colour>(10 * x + 100 * y) | (y == 0 ? 0xFF00u : 0u) | 0x010000u;
    });
    struct Case {
        int factorX, factorY;
        std::vector<std::vector<Colour>> rows;
    };
    const Case cases[] = {
        {2, 2, {{0x018037, 0x01804B, 0x01805A}, {0x0100CD, 0x0100E1, 0x0100F0}}},
        {5, 1, {{0x01FF14}, {0x010078}, {0x0100DC}}},
        {1, 3, {{0x015564, 0x01556E, 0x015578, 0x015582, 0x01558C}}},
        {3, 2, {{0x01803C, 0x018055}, {0x0100D2, 0x0100EB}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.factorX << " x " << c.factorY);
        BoxReducedPicture reduced(source, c.factorX, c.factorY);
        ASSERT_EQ(reduced.Height(), static_cast<int>(c.rows.size()));
        for (int y = 0; y < reduced.Height(); ++y) {
            EXPECT_EQ(Row(reduced, y), c.rows[static_cast<std::size_t>(y)]) << "row " << y;
        }
    }
}

// libswscale could not set up a side of 2^26 pixels at all, and took a minute and 3.6 GB for
// 2^25: such sides are first reduced by blocks.
TEST(BoxReduction, SidesLibswscaleCannotTakeAreResampled) {
    constexpr int kSide = 1 << 26;
    constexpr Colour kTeal = 0x808000;
    MadePicture wide(kSide, 1, [](int, int) { return kTeal; });
    ResampledPicture fromWide(wide, 16, 1);
    EXPECT_EQ(Row(fromWide, 0), std::vector<Colour>(16, kTeal));
    // Black above, white below: away from the middle, each stays what it was.
    MadePicture tall(1, kSide, [](int, int y) { return y < kSide / 2 ? 0u : 0xFFFFFFu; });
    ResampledPicture fromTall(tall, 1, 16);
    for (int y = 0; y < 16; ++y) {
        if (y < 4 || y > 11) {
            EXPECT_EQ(Row(fromTall, y)[0], y < 8 ? 0u : 0xFFFFFFu) << "row " << y;
        }
    }
}

using HeldCopy = test::TempDirAsTmpdirTest;

// Past its limit the copy waits in a file: every piece read back, in any order, is the
// source's, a row of one pixel as well as one wider than the window the copy reads at a time.
TEST_F(HeldCopy, PastItsLimitTheCopyIsReadBackFromAFile) {
    const auto pixel = [](int x, int y) { return static_cast<Colour>(x * 7919 + y * 104729); };
    for (const auto& [width, height] :
         {std::pair{300, 7}, std::pair{1, 5000}, std::pair{300000, 2}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        MadePicture source(width, height, pixel);
        HeldPicture held(source, 100);
        for (const int y : {height - 1, 0, height / 2, height - 1}) {
            for (const int first : {0, width / 3, width - 1}) {
                std::vector<Colour> piece(static_cast<std::size_t>(width - first));
                held.ReadRow(y, first, piece);
                std::vector<Colour> expected(piece.size());
                source.ReadRow(y, first, expected);
                ASSERT_EQ(piece, expected) << "row " << y << " from " << first;
            }
        }
    }
}

TEST_F(HeldCopy, AFolderThatCannotTakeItIsNamed) {
    const std::string missing = (dir_ / "missing").string();
    ::setenv("TMPDIR", missing.c_str(), 1);
    MadePicture source(10, 11, [](int, int) { return 0u; });
    try {
        HeldPicture held(source, 100);
        FAIL() << "held without a folder";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot keep the picture's copy in TMPDIR, " + missing);
        EXPECT_EQ(error.SystemCode(), ENOENT);
    }
}

} // namespace
} // namespace quiltor::conversion
