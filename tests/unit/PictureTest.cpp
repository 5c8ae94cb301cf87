/*
 * Writes small picture files, loads them with LoadPicture and checks the message of a refusal or
 * the size and colours of a success. The fixture carries most of this: a BmpBuilder's bytes go to
 * a file, the file is loaded, and its rows are gathered into one list to compare. Damage to the
 * headers, masks or colour table is refused, while missing pixel data loads and shows black. Icons
 * and metafiles can be drawn but give no pixel rows.
 */
#include "widgets/Picture.h"

#include "platform/Error.h"
#include "platform/Messages.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/Icons.h"
#include "tests/support/Refusal.h"
#include "tests/support/TempDirTest.h"

#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace quiltor {
namespace {

namespace fs = std::filesystem;
using test::BmpBuilder;

class PictureLoading : public test::TempDirTest {
protected:
    // The message a load raises, or "" when it succeeds.
    static std::string Refusal(const std::string& path) {
        // The qualified name is needed, since the bare one would find this member and not the
        // helper.
        return test::Refusal([&] { LoadPicture(path); });
    }

    // Every colour of a decoded picture, top row first.
    static std::vector<Colour> Pixels(const Picture& picture) {
        std::vector<Colour> all;
        std::vector<Colour> row(static_cast<std::size_t>(picture.Width()));
        for (int y = 0; y < picture.Height(); ++y) {
            picture.ReadRow(y, row);
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    }
    std::vector<Colour> Decode(const BmpBuilder& bmp) {
        // Every call uses the name p.bmp; the pixels are copied out and the picture let go before
        // the next call replaces the file.
        return Pixels(LoadPicture(Write("p.bmp", bmp.Build())));
    }
};

std::string Cut(const std::string& bytes, std::size_t length) {
    return bytes.substr(0, length);
}

TEST_F(PictureLoading, RefusalsCarryTheLoadersMessages) {
    const std::string valid =
        BmpBuilder{.bitCount = 8, .palette = {0xFF0000}, .pixels = "\0\0\0\0"}.Build();
    // Three 4-byte masks follow the 40-byte header here, so a cut at 14 + 40 + 6 ends inside the
    // second mask.
    BmpBuilder bitFields{.bitCount = 16,
                         .compression = 3,
                         .masks = {0xF800, 0x7E0, 0x1F},
                         .pixels = std::string(4, '\0')};
    const std::string withMasks = bitFields.Build();
    // 24 bits per pixel with a table of four colours the pixels do not use; pixels at 70.
    const std::string deepWithTable =
        BmpBuilder{.coloursUsed = 4, .palette = {1, 2, 3, 4}, .pixels = std::string(4, '\0')}
            .Build();
    const std::string notValid(messages::kBitmapNotValid);
    const std::string readError(messages::kStreamRead);
    // The cuts count from a 14-byte file header and a 40-byte information header: 30 ends within
    // the second, 14 + 40 + 2 within the first colour, and 60 and 69 within the table that runs
    // from 54 to 70. The extension is judged apart from the content, so a valid bitmap named .jp2
    // is refused. The last two are refused for size: 2^29 pixels, and a width of zero with 2^30
    // rows, which a check of the pixel count alone would let through.
    const std::pair<std::string, std::string> cases[] = {
        {Write("a.jp2", valid), "Unknown picture file extension (.jp2)"},
        {Write("a.PSD", valid), "Unknown picture file extension (.PSD)"},
        {Write("a", valid), "Unknown picture file extension (.)"},
        {(dir_ / "missing.bmp").string(), "Cannot open file " + (dir_ / "missing.bmp").string()},
        {Write("short.bmp", "BM\x10\0\0\0"), readError},
        {Write("notbm.bmp", "XM" + valid.substr(2)), notValid},
        {Write("inheader.bmp", Cut(valid, 30)), readError},
        {Write("inmasks.bmp", Cut(withMasks, 14 + 40 + 6)), readError},
        {Write("intable.bmp", Cut(valid, 14 + 40 + 2)), readError},
        {Write("intable24a.bmp", Cut(deepWithTable, 60)), readError},
        {Write("intable24b.bmp", Cut(deepWithTable, 69)), readError},
        {Write("planes.bmp", BmpBuilder{.planes = 2}.Build()), notValid},
        {Write("twobit.bmp", BmpBuilder{.bitCount = 2}.Build()), notValid},
        {Write("jpeg.bmp", BmpBuilder{.bitCount = 0, .compression = 4}.Build()), notValid},
        {Write("rle8at4.bmp", BmpBuilder{.bitCount = 4, .compression = 1}.Build()), notValid},
        {Write("fields24.bmp", BmpBuilder{.compression = 3, .masks = {1, 2, 4}}.Build()), notValid},
        {Write("rletopdown.bmp", BmpBuilder{.height = -1, .bitCount = 8, .compression = 1}.Build()),
         notValid},
        {Write("header16.bmp", BmpBuilder{.headerSize = 16}.Build()), notValid},
        {Write("negwidth.bmp", BmpBuilder{.width = -3}.Build()), notValid},
        {Write("huge.bmp", BmpBuilder{.width = 1 << 15, .height = 1 << 14}.Build()),
         "Win32 Error.  Code: 12.\nCannot allocate memory"},
        {Write("tall.bmp", BmpBuilder{.width = 0, .height = -(1 << 30)}.Build()),
         "Win32 Error.  Code: 12.\nCannot allocate memory"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Refusal(path), message);
    }
    // With 70 bytes the table is complete and only the pixels are lacking, which is no reason to
    // refuse.
    EXPECT_EQ(Refusal(Write("table24.bmp", Cut(deepWithTable, 70))), "");
    fs::create_directories(dir_ / "folder.bmp");
    // Opening a folder for reading can succeed on Linux, so it must be told apart from a file to
    // give the same message as a missing one.
    EXPECT_EQ(Refusal((dir_ / "folder.bmp").string()),
              "Cannot open file " + (dir_ / "folder.bmp").string());
}

TEST_F(PictureLoading, EmptyFileIsAnEmptyBitmap) {
    const Picture picture = LoadPicture(Write("empty.BMP", ""));
    // A picture of height 0 has no row 0, yet asking for it with an empty span must not throw.
    EXPECT_NO_THROW(picture.ReadRow(0, std::span<Colour>()));
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.Height(), 0);
}

// A picture as the file stores it, and the colours it shows, top row first.
struct DecodingCase {
    const char* what;
    BmpBuilder bmp;
    // Red is in the lowest byte, 0xBBGGRR: the file's blue, green and red bytes 03 02 01 give
    // 0x030201. The builder's palette entries are the other way round, so 0x445566 is expected as
    // 0x665544.
    std::vector<Colour> colours;
};

TEST_F(PictureLoading, UncompressedDepthsAndRowOrder) {
    // Rows are padded to four bytes: two pixels of 24 bits take 6 and then two zeros. The fourth
    // byte of a 32-bit pixel is ignored, whether FF or 00. A0 is 1010 0000, so its three pixels
    // are 1, 0, 1; the bytes 10 50 give the indices 1, 0, 5, of which 5 lies past the two colours.
    const DecodingCase cases[] = {
        {"24 bits, 2 x 2, rows stored bottom-up",
         {.width = 2,
          .height = 2,
          .bitCount = 24,
          .pixels = std::string("\x03\x02\x01\x06\x05\x04\0\0", 8) +
                    std::string("\x09\x08\x07\x0C\x0B\x0A\0\0", 8)},
         {0x090807, 0x0C0B0A, 0x030201, 0x060504}},
        {"32 bits, 2 x 2, a negative height: rows stored top-down",
         {.width = 2,
          .height = -2,
          .bitCount = 32,
          .pixels = std::string("\x03\x02\x01\xFF\x06\x05\x04\xFF", 8) +
                    std::string("\x09\x08\x07\x00\x0C\x0B\x0A\x00", 8)},
         {0x030201, 0x060504, 0x090807, 0x0C0B0A}},
        {"1 bit, most significant bit first, with a palette of two",
         {.width = 3,
          .bitCount = 1,
          .palette = {0x000000, 0xFFFFFF},
          .pixels = std::string("\xA0\0\0\0", 4)},
         {0xFFFFFF, 0x000000, 0xFFFFFF}},
        {"4 bits, high nibble first; an index beyond a short palette shows black",
         {.width = 3,
          .bitCount = 4,
          .coloursUsed = 2,
          .palette = {0x112233, 0x445566},
          .pixels = std::string("\x10\x50\0\0", 4)},
         {0x665544, 0x332211, 0x000000}},
        // The old 12-byte header has no colour count.
        {"12-byte header, pixel data right after it: no colour table, every index black",
         {.width = 2, .bitCount = 8, .headerSize = 12, .pixels = std::string("\x01\x02\0\0", 4)},
         {0x000000, 0x000000}},
        {"12-byte header with three-byte palette entries",
         {.width = 2,
          .bitCount = 8,
          .headerSize = 12,
          .palette = std::vector<std::uint32_t>(256, 0x0000FF),
          .pixels = std::string("\x01\x02\0\0", 4)},
         {0xFF0000, 0xFF0000}},
    };
    for (const DecodingCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.bmp), c.colours);
    }
}

TEST_F(PictureLoading, SixteenBitChannelsWidenWithRounding) {
    // 5-5-5 by default: 31 -> 255, 16 -> round(16 * 255 / 31) = 132, 1 -> 8.
    const std::uint16_t pixel = 31 << 10 | 16 << 5 | 1;
    std::string data;
    le::AppendU16(data, pixel);
    data += std::string(2, '\0');
    // The 16 tells rounding from cutting off: 16 * 255 / 31 is about 131.6, which would otherwise
    // become 131.
    EXPECT_EQ(Decode({.bitCount = 16, .pixels = data}), (std::vector<Colour>{0x0884FF}));
    // 5-6-5 masks: green 63 -> 255, red 0, blue 31 -> 255.
    data.clear();
    // Green has six bits here, so it must be scaled by 63 and not by 31 as in the default layout.
    le::AppendU16(data, 63 << 5 | 31);
    data += std::string(2, '\0');
    EXPECT_EQ(
        Decode({.bitCount = 16, .compression = 3, .masks = {0xF800, 0x7E0, 0x1F}, .pixels = data}),
        (std::vector<Colour>{0xFFFF00}));
}

TEST_F(PictureLoading, MissingPixelsShowBlack) {
    // A file that ends within its pixel data, and one whose header gives a smaller image size
    // than its rows: what is not read stays black, and nothing past the image size is read.
    const std::string rows = std::string("\x01\x02\x03\x04\x05\x06\0\0", 8) +
                             std::string("\x07\x08\x09\x0A\x0B\x0C\0\0", 8);
    const BmpBuilder full{.width = 2, .height = -2, .pixels = rows};
    const std::string bytes = full.Build();
    // Eleven of the sixteen pixel bytes remain: the first row's eight and 07 08 09, so only the
    // last pixel is black.
    EXPECT_EQ(Pixels(LoadPicture(Write("cut.bmp", Cut(bytes, bytes.size() - 5)))),
              (std::vector<Colour>{0x010203, 0x040506, 0x070809, 0x000000}));
    BmpBuilder small = full;
    // Eight bytes are one padded row, so the second row stays black although the file holds it.
    small.imageSize = 8;
    EXPECT_EQ(Decode(small), (std::vector<Colour>{0x010203, 0x040506, 0x000000, 0x000000}));
}

TEST_F(PictureLoading, RunLengthEncodedPixels) {
    const std::vector<std::uint32_t> palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
    // In the RLE4 case 07 12 asks for seven pixels, 1 2 1 2 1 2 1, of which five fit; 04 33 then
    // starts past the edge and must change nothing. The last case has no end marker after its one
    // pixel.
    const DecodingCase cases[] = {
        // Bottom row first: a run of 3 of index 1, end of line; then a move right by 1, an
        // absolute run of 3 (2 3 2, padded), end of bitmap. Skipped pixels stay black.
        {"RLE8, 4 x 2: runs, a move, an absolute run",
         {.width = 4,
          .height = 2,
          .bitCount = 8,
          .compression = 1,
          .imageSize = 16,
          .coloursUsed = 4,
          .palette = palette,
          .pixels = std::string("\x03\x01\x00\x00"
                                "\x00\x02\x01\x00"
                                "\x00\x03\x02\x03\x02\x00"
                                "\x00\x01",
                                16)},
         {0x000000, 0x00FF00, 0x0000FF, 0x00FF00, 0xFF0000, 0xFF0000, 0xFF0000, 0x000000}},
        {"RLE4, 5 x 1: alternating indices cut short by the edge, a run wholly beyond it",
         {.width = 5,
          .height = 1,
          .bitCount = 4,
          .compression = 2,
          .imageSize = 6,
          .coloursUsed = 4,
          .palette = palette,
          .pixels = std::string("\x07\x12\x04\x33\x00\x01", 6)},
         {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000}},
        {"RLE8, a stream that ends early leaves the rest black",
         {.width = 3,
          .height = 1,
          .bitCount = 8,
          .compression = 1,
          .coloursUsed = 4,
          .palette = palette,
          .pixels = std::string("\x01\x03", 2)},
         {0x0000FF, 0x000000, 0x000000}},
    };
    for (const DecodingCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.bmp), c.colours);
    }
}

TEST_F(PictureLoading, IconsAndMetafilesShowButHaveNoPixels) {
    QImage icon(16, 8, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    const std::string iconPath = Write("a.Ico", test::IconFile(icon));

    // A placeable metafile 2 inches by 1 at 1440 units per inch, and an enhanced one whose frame
    // is 25.4 mm by 50.8 mm.
    std::string wmf;
    le::AppendU32(wmf, 0x9AC6CDD7);
    // The last three numbers are right, bottom and units per inch. At 96 pixels an inch, 2880 /
    // 1440 gives 192 pixels across and 1440 / 1440 gives 96 down.
    for (const std::uint16_t v : {0, 0, 0, 2880, 1440, 1440}) {
        le::AppendU16(wmf, v);
    }
    wmf += std::string(6, '\0');
    std::string emf;
    // The last two numbers are the frame's right and bottom in hundredths of a millimetre: 2540 is
    // one inch, so 96 pixels, and 5080 is 192.
    for (const std::uint32_t v : {1u, 108u, 0u, 0u, 0u, 0u, 0u, 0u, 2540u, 5080u}) {
        le::AppendU32(emf, v);
    }
    emf += " EMF";

    // What each shows: the icon's red, a metafile's blank (transparent) area.
    const std::tuple<std::string, QRgb, int, int> cases[] = {
        {iconPath, qRgb(255, 0, 0), 16, 8},
        {Write("a.wmf", wmf), qRgba(0, 0, 0, 0), 192, 96},
        {Write("a.EMF", emf), qRgba(0, 0, 0, 0), 96, 192},
    };
    for (const auto& [path, shown, width, height] : cases) {
        SCOPED_TRACE(path);
        const Picture picture = LoadPicture(path);
        EXPECT_EQ(picture.Width(), width);
        EXPECT_EQ(picture.Height(), height);
        const QImage display = picture.DisplayPart(QRect(0, 0, width, height));
        EXPECT_EQ(display.size(), QSize(width, height));
        EXPECT_EQ(display.pixel(width / 2, height / 2), shown);
        std::vector<Colour> row(static_cast<std::size_t>(width));
        // A missing exception is recorded as a non-fatal failure, so that the remaining cases
        // still run.
        try {
            picture.ReadRow(0, row);
            ADD_FAILURE() << "a pixel was read";
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), messages::kNotABitmap);
        }
    }
    // The extension chooses the loader, so unreadable content gets a different message under each
    // name.
    EXPECT_EQ(Refusal(Write("bad.ico", "not an icon")), messages::kIconNotValid);
    EXPECT_EQ(Refusal(Write("bad.wmf", "not a metafile")), messages::kMetafileNotValid);
}

} // namespace
} // namespace quiltor
