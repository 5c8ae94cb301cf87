// PNG, JPEG, GIF and WebP pictures in the converter: each gives the page of the same pixels given
// as a bitmap, from a file and from a pipe; damaged files fail alone, on one line each.
#include "tests/support/BmpBuilder.h"
#include "tests/support/ConverterTest.h"
#include "tests/support/HeifEncoder.h"
#include "tests/support/Icons.h"
#include "tests/support/JxlEncoder.h"
#include "tests/support/PictureEncoders.h"
#include "tests/support/Profiles.h"
#include "tests/support/Refusal.h"
#include "tests/support/TiffEncoder.h"
#include "widgets/Picture.h"

#include <QImage>
#include <array>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>

namespace quiltor {
namespace {

using Rows = std::vector<std::vector<std::uint32_t>>; // 0xRRGGBB, top row first

// A sample at depth bits as 8 bits: small depths spread over 0-255, 16 bits rounded.
std::uint32_t To8(std::uint32_t value, int depth) {
    if (depth == 16) {
        return static_cast<std::uint32_t>(std::lround(value / 257.0));
    }
    return value * 255 / ((1u << depth) - 1);
}

// A colour with alpha over a background, as a browser shows it.
std::uint32_t Over(std::uint32_t rgb, std::uint32_t alpha, std::uint32_t background = 0xFFFFFF) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = rgb >> shift & 0xFF;
        const std::uint32_t b = background >> shift & 0xFF;
        out |= (c * alpha + b * (255 - alpha) + 127) / 255 << shift;
    }
    return out;
}

std::uint32_t Grey(std::uint32_t level) {
    return level * 0x010101;
}

// Samples that differ from pixel to pixel and channel to channel, across the whole range.
std::vector<std::uint16_t> Samples(int width, int height, int channels, int depth) {
    std::vector<std::uint16_t> samples;
    const std::uint32_t range = depth == 16 ? 65536 : 1u << depth;
    for (int i = 0; i < width * height * channels; ++i) {
        samples.push_back(static_cast<std::uint16_t>((i * 40503u + i / channels * 7u) % range));
    }
    return samples;
}

// The pixels a PNG stands for, by the format's definition.
Rows PixelsOf(const test::PngPicture& png) {
    Rows rows(static_cast<std::size_t>(png.height));
    const int channels = png.Channels();
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            const auto* s = &png.samples[static_cast<std::size_t>((y * png.width + x) * channels)];
            const auto at = [&](int c) { return To8(s[c], png.depth); };
            std::uint32_t colour = 0;
            switch (png.colourType) {
            case PNG_COLOR_TYPE_PALETTE: {
                const std::size_t index = s[0];
                const std::uint32_t alpha =
                    index < png.paletteAlpha.size() ? png.paletteAlpha[index] : 255;
                colour = Over(png.palette[index], alpha);
                break;
            }
            case PNG_COLOR_TYPE_GRAY:
                colour =
                    !png.colourKey.empty() && s[0] == png.colourKey[0] ? 0xFFFFFF : Grey(at(0));
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                colour = Over(Grey(at(0)), at(1));
                break;
            case PNG_COLOR_TYPE_RGB: {
                const bool keyed = !png.colourKey.empty() && s[0] == png.colourKey[0] &&
                                   s[1] == png.colourKey[1] && s[2] == png.colourKey[2];
                colour = keyed ? 0xFFFFFF : at(0) << 16 | at(1) << 8 | at(2);
                break;
            }
            default:
                colour = Over(at(0) << 16 | at(1) << 8 | at(2), at(3));
            }
            rows[static_cast<std::size_t>(y)].push_back(colour);
        }
    }
    return rows;
}

class Formats : public test::ConverterTest {
protected:
    // The page of a picture file, its title naming "p".
    std::string PageOf(const std::string& name, const std::string& bytes,
                       std::vector<std::string> options = {}) {
        const std::string picture = Write(name, bytes);
        const std::string page = (dir_ / (name + ".html")).string();
        options.insert(options.end(), {"--name", "p", "-o", page, picture});
        EXPECT_EQ(Run(options), 0) << Errors();
        return Read(page);
    }
    // The page of the bytes on a pipe into the converter.
    std::string PageFromPipe(const std::string& bytes, const std::string& options = "") {
        const std::string picture = Write("piped", bytes);
        const auto [page, status] =
            test::Shell("cat '" + picture + "' | " QUILTOR_CONVERT " --name p " + options + " -");
        EXPECT_EQ(status, 0);
        return page;
    }
    // Expects the picture to give the page of the pixels as a bitmap, by file and by pipe.
    void ExpectPageOfPixels(const std::string& name, const std::string& bytes, const Rows& pixels,
                            const std::string& background = "") {
        std::vector<std::string> options;
        if (!background.empty()) {
            options = {"--background", background};
        }
        const std::string expected = PageOf(name + ".bmp", test::BmpBuilder::Rows24(pixels));
        EXPECT_EQ(PageOf(name, bytes, options), expected) << name;
        EXPECT_EQ(PageFromPipe(bytes, background.empty() ? "" : "--background " + background),
                  expected)
            << name << " from a pipe";
    }
};

test::PngPicture Png(int colourType, int depth) {
    test::PngPicture png{.width = 13, .height = 7, .colourType = colourType, .depth = depth};
    png.samples = Samples(png.width, png.height, png.Channels(), depth);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        for (std::uint32_t i = 0; i < (1u << depth); ++i) {
            png.palette.push_back(i * 0x3B1F07 % 0x1000000);
        }
    }
    return png;
}

TEST_F(Formats, PngOfEveryKindGivesThePageOfItsPixels) {
    struct Case {
        const char* name;
        std::function<test::PngPicture()> make;
    };
    const Case cases[] = {
        {"rgb8", [] { return Png(PNG_COLOR_TYPE_RGB, 8); }},
        {"rgb16", [] { return Png(PNG_COLOR_TYPE_RGB, 16); }},
        {"rgba8", [] { return Png(PNG_COLOR_TYPE_RGBA, 8); }},
        {"rgba16", [] { return Png(PNG_COLOR_TYPE_RGBA, 16); }},
        {"grey1", [] { return Png(PNG_COLOR_TYPE_GRAY, 1); }},
        {"grey2", [] { return Png(PNG_COLOR_TYPE_GRAY, 2); }},
        {"grey4", [] { return Png(PNG_COLOR_TYPE_GRAY, 4); }},
        {"grey8", [] { return Png(PNG_COLOR_TYPE_GRAY, 8); }},
        {"grey16", [] { return Png(PNG_COLOR_TYPE_GRAY, 16); }},
        {"grey-alpha8", [] { return Png(PNG_COLOR_TYPE_GRAY_ALPHA, 8); }},
        {"grey-alpha16", [] { return Png(PNG_COLOR_TYPE_GRAY_ALPHA, 16); }},
        {"palette1", [] { return Png(PNG_COLOR_TYPE_PALETTE, 1); }},
        {"palette2", [] { return Png(PNG_COLOR_TYPE_PALETTE, 2); }},
        {"palette4", [] { return Png(PNG_COLOR_TYPE_PALETTE, 4); }},
        {"palette8-alpha",
         [] {
             auto png = Png(PNG_COLOR_TYPE_PALETTE, 8);
             png.paletteAlpha = {0, 128, 255, 7, 200};
             return png;
         }},
        {"grey4-key",
         [] {
             auto png = Png(PNG_COLOR_TYPE_GRAY, 4);
             png.colourKey = {png.samples[3]};
             return png;
         }},
        {"rgb16-key",
         [] {
             auto png = Png(PNG_COLOR_TYPE_RGB, 16);
             png.colourKey = {png.samples[0], png.samples[1], png.samples[2]};
             return png;
         }},
        {"rgb8-interlaced",
         [] {
             auto png = Png(PNG_COLOR_TYPE_RGB, 8);
             png.interlaced = true;
             return png;
         }},
        {"palette2-interlaced",
         [] {
             auto png = Png(PNG_COLOR_TYPE_PALETTE, 2);
             png.interlaced = true;
             return png;
         }},
    };
    for (const auto& [name, make] : cases) {
        const test::PngPicture png = make();
        ExpectPageOfPixels(std::string(name) + ".png", png.Encode(), PixelsOf(png));
    }
    // Any case of the extension; a background of the user's choice.
    const test::PngPicture rgba = Png(PNG_COLOR_TYPE_RGBA, 8);
    ExpectPageOfPixels("upper.PNG", rgba.Encode(), PixelsOf(rgba));
    Rows overBlue = PixelsOf(rgba);
    for (std::size_t y = 0; y < overBlue.size(); ++y) {
        for (std::size_t x = 0; x < overBlue[y].size(); ++x) {
            const auto* s = &rgba.samples[(y * 13 + x) * 4];
            overBlue[y][x] = Over(std::uint32_t{s[0]} << 16 | s[1] << 8 | s[2], s[3], 0x336699);
        }
    }
    ExpectPageOfPixels("blue.png", rgba.Encode(), overBlue, "336699");
}

// QUILTOR_DECODE_AHEAD chooses the decoder's thread for measuring; a value it does not know is
// said, not taken as unset.
TEST_F(Formats, AnUnknownDecodeAheadSettingIsRefused) {
    test::PngPicture png{.width = 3, .height = 2};
    png.samples.assign(3 * 2 * 3, 200);
    const std::string picture = Write("small.png", png.Encode());
    const auto [told, status] =
        test::Shell("QUILTOR_DECODE_AHEAD=bogus '" + std::string(QUILTOR_CONVERT) +
                    "' -o /dev/null '" + picture + "' 2>&1");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(told, picture + ": QUILTOR_DECODE_AHEAD takes always or never, not 'bogus'\n");
    for (const char* setting : {"always", "never", ""}) {
        EXPECT_EQ(test::Shell(std::string("QUILTOR_DECODE_AHEAD=") + setting + " '" +
                              QUILTOR_CONVERT + "' -o /dev/null '" + picture + "' 2>&1"),
                  (std::pair<std::string, int>{"", 0}))
            << setting;
    }
}

TEST_F(Formats, GifAndWebpGiveThePageOfTheirPixels) {
    std::vector<std::uint32_t> palette;
    for (std::uint32_t i = 0; i < 16; ++i) {
        palette.push_back(i * 0x0F1E2D % 0x1000000);
    }
    test::GifPicture gif{.width = 13, .height = 11, .palette = palette, .transparent = 3};
    Rows pixels(11);
    for (int i = 0; i < 13 * 11; ++i) {
        const auto index = static_cast<std::uint8_t>(i * 7 % 16);
        gif.indices.push_back(index);
        pixels[static_cast<std::size_t>(i / 13)].push_back(index == 3 ? 0xFFFFFF : palette[index]);
    }
    ExpectPageOfPixels("plain.gif", gif.Encode(), pixels);
    gif.interlaced = true;
    gif.secondFrame = true; // an animation shows its first frame
    ExpectPageOfPixels("interlaced.gif", gif.Encode(), pixels);
    // A frame on a larger screen: the rest of the screen is transparent.
    gif.screenWidth = 16;
    gif.screenHeight = 12;
    gif.left = 2;
    gif.top = 1;
    Rows onScreen(12, std::vector<std::uint32_t>(16, 0xFFFFFF));
    for (int y = 0; y < 11; ++y) {
        std::copy(pixels[static_cast<std::size_t>(y)].begin(),
                  pixels[static_cast<std::size_t>(y)].end(),
                  onScreen[static_cast<std::size_t>(y + 1)].begin() + 2);
    }
    ExpectPageOfPixels("screen.gif", gif.Encode(), onScreen);

    std::vector<std::uint8_t> rgba;
    Rows webpPixels(9);
    for (int i = 0; i < 17 * 9; ++i) {
        const std::uint32_t rgb = static_cast<std::uint32_t>(i) * 0x2F3A47 % 0x1000000;
        const std::uint32_t alpha = i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : i * 29 % 256;
        rgba.insert(rgba.end(),
                    {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                     static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(alpha)});
        // The encoder may change the colour under a fully transparent pixel; it shows white.
        webpPixels[static_cast<std::size_t>(i / 17)].push_back(alpha == 0 ? 0xFFFFFF
                                                                          : Over(rgb, alpha));
    }
    ExpectPageOfPixels("lossless.webp", test::EncodeWebpLossless(17, 9, rgba), webpPixels);
    // An animation shows its first frame, as browsers show it.
    const std::vector<std::uint8_t> secondFrame(rgba.rbegin(), rgba.rend());
    const std::string animation = test::EncodeWebpAnimation(17, 9, {rgba, secondFrame});
    ExpectPageOfPixels("animated.webp", animation, webpPixels);
    // Nothing past the first frame is read: not even a chunk that claims 2 GiB.
    ExpectPageOfPixels("animated-and-more.webp",
                       animation + "JUNK" + std::string("\xF0\xFF\xFF\x7F", 4), webpPixels);
}

TEST_F(Formats, JpegGivesThePixelsOfLibjpegTurbosOwnTools) {
    constexpr int kWidth = 37;
    constexpr int kHeight = 21;
    std::vector<std::uint8_t> rgb;
    std::vector<std::uint8_t> grey;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const int x = i % kWidth;
        const int y = i / kWidth;
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 12),
                               static_cast<std::uint8_t>((x + y) * 5)});
        grey.push_back(static_cast<std::uint8_t>(x * y));
    }
    const std::pair<const char*, std::string> cases[] = {
        {"baseline.jpg", test::EncodeJpeg(kWidth, kHeight, JCS_RGB, 3, rgb, 85)},
        {"grey.jpeg", test::EncodeJpeg(kWidth, kHeight, JCS_GRAYSCALE, 1, grey, 85)},
        {"progressive.jpe", test::EncodeJpeg(kWidth, kHeight, JCS_RGB, 3, rgb, 60, true)},
    };
    for (const auto& [name, bytes] : cases) {
        const std::string picture = Write(name, bytes);
        const std::string bitmap = picture + ".bmp";
        ASSERT_EQ(std::system(("djpeg -bmp -outfile '" + bitmap + "' '" + picture + "'").c_str()),
                  0);
        const std::string expected = PageOf(std::string(name) + ".bmp", Read(bitmap));
        EXPECT_EQ(PageOf(name, bytes), expected) << name;
        EXPECT_EQ(PageFromPipe(bytes), expected) << name << " from a pipe";
    }
    // CMYK as Adobe stores it, inverted: no cyan, full magenta and yellow, no black is red.
    const std::vector<std::uint8_t> red(16 * 8 * 4, 0);
    std::vector<std::uint8_t> cmyk;
    for (int i = 0; i < 16 * 8; ++i) {
        cmyk.insert(cmyk.end(), {255, 0, 0, 255});
    }
    EXPECT_EQ(PageOf("cmyk.jpg", test::EncodeJpeg(16, 8, JCS_CMYK, 4, cmyk, 100)),
              PageOf("red.bmp",
                     test::BmpBuilder::Rows24(Rows(8, std::vector<std::uint32_t>(16, 0xFF0000)))));
}

// A picture cut short after half its bytes.
std::string Cut(const std::string& bytes) {
    return bytes.substr(0, bytes.size() / 2);
}

// The bytes with some in the middle changed.
std::string Damaged(std::string bytes) {
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 8; ++i) {
        bytes[i] = static_cast<char>(~bytes[i]);
    }
    return bytes;
}

// A profile's colours are shown in sRGB as Chromium shows them: the colours below are its
// screenshot's of the same files. An sRGB profile, or bytes that are no profile, change nothing.
TEST_F(Formats, ColourProfilesAreAppliedAsBrowsersApplyThem) {
    const Rows stored = {
        {0xFF0000, 0x00FF00, 0x0000FF, 0xC86432, 0x808080, 0xFFFFFF, 0x000000, 0x2832EB}};
    const Rows fromAdobeRgb = {
        {0xFF0000, 0x00FF00, 0x0000FF, 0xE3642A, 0x818181, 0xFFFFFF, 0x000000, 0x1E2EF0}};
    test::PngPicture png{.width = 8, .height = 1};
    for (const std::uint32_t pixel : stored.front()) {
        png.samples.insert(png.samples.end(), {static_cast<std::uint16_t>(pixel >> 16),
                                               static_cast<std::uint16_t>(pixel >> 8 & 0xFF),
                                               static_cast<std::uint16_t>(pixel & 0xFF)});
    }
    const std::vector<double> adobePrimaries = {0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06};
    const struct {
        const char* name;
        std::string icc;
        double gamma;
        std::vector<double> primaries;
        bool srgb;
        Rows shown;
    } pngs[] = {
        {"Adobe RGB profile", test::AdobeRgbProfile(), 0, {}, false, fromAdobeRgb},
        {"sRGB profile", test::SrgbProfile(), 0, {}, false, stored},
        {"linear",
         "",
         1.0,
         {},
         false,
         {{0xFF0000, 0x00FF00, 0x0000FF, 0xE5A87A, 0xBCBCBC, 0xFFFFFF, 0x000000, 0x6E7AF6}}},
        {"gamma 2",
         "",
         0.5,
         {},
         false,
         {{0xFF0000, 0x00FF00, 0x0000FF, 0xCE6D37, 0x898989, 0xFFFFFF, 0x000000, 0x2B37ED}}},
        {"gamma 2.2 alone, as sRGB", "", 0.45455, {}, false, stored},
        {"Adobe primaries and gamma 2.2", "", 0.45455, adobePrimaries, false, fromAdobeRgb},
        {"primaries without a gamma", "", 0, adobePrimaries, false, stored},
    };
    for (const auto& c : pngs) {
        png.icc = c.icc;
        png.gamma = c.gamma;
        png.primaries = c.primaries;
        png.srgb = c.srgb;
        ExpectPageOfPixels(std::string(c.name) + ".png", png.Encode(), c.shown);
    }
    // An sRGB chunk holds over the others (libpng writes no such file: it is put in by hand).
    png = {.width = 8, .height = 1, .samples = png.samples, .gamma = 1.0};
    const std::string linear = png.Encode();
    std::string srgb = std::string("sRGB") + '\0';
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(srgb.data()), static_cast<uInt>(srgb.size())));
    srgb = std::string("\0\0\0\1", 4) + srgb;
    for (int shift = 24; shift >= 0; shift -= 8) {
        srgb += static_cast<char>(crc >> shift);
    }
    constexpr std::size_t kAfterHeader = 8 + 25;
    ExpectPageOfPixels("srgb-and-gamma.png",
                       linear.substr(0, kAfterHeader) + srgb + linear.substr(kAfterHeader), stored);

    std::vector<std::uint8_t> rgba;
    for (const std::uint32_t pixel : stored.front()) {
        rgba.insert(rgba.end(),
                    {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                     static_cast<std::uint8_t>(pixel), 255});
    }
    ExpectPageOfPixels(
        "adobe.webp",
        test::WithIccProfile(test::EncodeWebpLossless(8, 1, rgba), test::AdobeRgbProfile()),
        fromAdobeRgb);

    // Grey levels in blocks of 8 x 8, which a JPEG keeps exactly.
    const auto greyBlocks = [](std::initializer_list<std::uint8_t> levels) {
        Rows rows(8);
        for (auto& row : rows) {
            for (const std::uint8_t level : levels) {
                row.insert(row.end(), 8, level * 0x010101u);
            }
        }
        return rows;
    };
    const Rows greys = greyBlocks({0, 64, 128, 192});
    std::vector<std::uint8_t> samples;
    for (const auto& row : greys) {
        for (const std::uint32_t pixel : row) {
            samples.push_back(static_cast<std::uint8_t>(pixel));
        }
    }
    const std::pair<std::string, Rows> jpegs[] = {
        {test::LinearGreyProfile(), greyBlocks({0, 137, 188, 225})},
        {"not a profile at all", greys}};
    for (const auto& [icc, shown] : jpegs) {
        const std::string jpeg =
            test::EncodeJpeg(32, 8, JCS_GRAYSCALE, 1, samples, 100, false, "", icc);
        ExpectPageOfPixels("profiled.jpg", jpeg, shown);
    }

    // A CMYK JPEG with a CMYK profile (ghostscript's, from Debian's libgs-common) is made colours
    // of by the profile, its tables as they are, as Chromium does: it shows #BF9258 and #00AFEF,
    // within 5 levels of these. Stored inverted, as Adobe's programs store CMYK.
    std::ifstream profileFile("/usr/share/color/icc/ghostscript/default_cmyk.icc",
                              std::ios::binary);
    const std::string cmykProfile((std::istreambuf_iterator<char>(profileFile)),
                                  std::istreambuf_iterator<char>());
    ASSERT_FALSE(cmykProfile.empty()) << "the test needs libgs-common";
    std::vector<std::uint8_t> inks;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const std::array<int, 4> ink =
                x < 8 ? std::array{51, 102, 204, 25} : std::array{255, 0, 0, 0};
            for (const int amount : ink) {
                inks.push_back(static_cast<std::uint8_t>(255 - amount));
            }
        }
    }
    Rows fromInk(8);
    for (auto& row : fromInk) {
        row.insert(row.end(), 8, 0xBE9253u);
        row.insert(row.end(), 8, 0x00B0F0u);
    }
    ExpectPageOfPixels("cmyk.jpg",
                       test::EncodeJpeg(16, 8, JCS_CMYK, 4, inks, 100, false, "", cmykProfile),
                       fromInk);

    // In colour, where the JPEG's own rounding allows a level either way; the window's picture
    // is the page's.
    std::vector<std::uint8_t> orange;
    for (int i = 0; i < 64; ++i) {
        orange.insert(orange.end(), {200, 100, 50});
    }
    const Picture picture =
        LoadPicture(Write("adobe.jpg", test::EncodeJpeg(8, 8, JCS_RGB, 3, orange, 100, false, "",
                                                        test::AdobeRgbProfile())));
    std::vector<Colour> row(8);
    picture.ReadRow(4, row);
    const Colour shown = row[4];
    EXPECT_NEAR(static_cast<int>(shown & 0xFF), 0xE3, 1);
    EXPECT_NEAR(static_cast<int>(shown >> 8 & 0xFF), 0x64, 1);
    EXPECT_NEAR(static_cast<int>(shown >> 16 & 0xFF), 0x2A, 1);
}

TEST_F(Formats, DamagedFilesFailAloneOnOneLineEach) {
    const std::string png = Png(PNG_COLOR_TYPE_RGB, 8).Encode();
    std::vector<std::uint8_t> samples(40 * 40 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::uint8_t>(i * 13);
    }
    const std::string jpeg = test::EncodeJpeg(40, 40, JCS_RGB, 3, samples, 90);
    test::GifPicture gifPicture{.width = 40, .height = 40, .palette = {0, 0xFFFFFF}};
    gifPicture.indices.resize(1600);
    for (std::size_t i = 0; i < 1600; ++i) {
        gifPicture.indices[i] = static_cast<std::uint8_t>(i * i / 7 % 2);
    }
    const std::string gif = gifPicture.Encode();
    std::vector<std::uint8_t> rgba(40 * 40 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = static_cast<std::uint8_t>(i * i / 11);
    }
    const std::string webp = test::EncodeWebpLossless(40, 40, rgba);
    std::vector<std::uint8_t> secondFrame(rgba.rbegin(), rgba.rend());
    const std::string animation = test::EncodeWebpAnimation(40, 40, {rgba, secondFrame});
    const std::pair<std::string, std::string> cases[] = {
        {Write("cut.png", Cut(png)), "PNG image is not valid (unexpected end of file)"},
        {Write("damaged.png", Damaged(png)),
         "PNG image is not valid (IDAT: invalid distance too far back)"},
        {Write("text.png", "not a picture, but text"), "PNG image is not valid (Not a PNG file)"},
        {Write("cut.jpg", Cut(jpeg)), "JPEG image is not valid (Premature end of input file)"},
        {Write("text.jpg", "not a picture, but text"),
         "JPEG image is not valid (Not a JPEG file: starts with 0x6e 0x6f)"},
        {Write("cut.gif", Cut(gif)),
         "GIF image is not valid (the file ends before its picture does)"},
        {Write("text.gif", "not a picture, but text"),
         "GIF image is not valid (Data is not in GIF format)"},
        {Write("cut.webp", Cut(webp)), "WebP image is not valid (not enough data)"},
        {Write("text.webp", "not a picture, but text"),
         "WebP image is not valid (bitstream error)"},
        // Cut inside its first frame.
        {Write("cut-animation.webp", animation.substr(0, 60)),
         "WebP image is not valid (not enough data)"},
    };
    const std::string good = Write("good.png", png);
    for (const auto& [picture, message] : cases) {
        // Alone in a batch with a good picture after it: one line, nothing from the library, no
        // page left behind, and the next picture converted.
        std::filesystem::remove(dir_ / "good.html");
        const auto [output, status] =
            test::Shell(QUILTOR_CONVERT " '" + picture + "' '" + good + "' 2>&1");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(output, picture + ": " + message + "\n");
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::path(picture).replace_extension(".html")));
        EXPECT_TRUE(std::filesystem::exists(dir_ / "good.html")) << picture;
    }
    const auto [output, status] =
        test::Shell("head -c 100 '" + good + "' | " QUILTOR_CONVERT " - 2>&1 >/dev/null");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output, "-: PNG image is not valid (unexpected end of file)\n");
}

TEST_F(Formats, TheFirstBytesChooseTheReaderAndTheExtensionOnlyWhenTheyMatchNone) {
    const std::string png = Png(PNG_COLOR_TYPE_RGB, 8).Encode();
    test::GifPicture gifPicture{.width = 3, .height = 2, .palette = {0xFF0000, 0x0000FF}};
    gifPicture.indices = {0, 1, 0, 1, 1, 0};
    const std::string gif = gifPicture.Encode();
    const std::string bmp = test::BmpBuilder::Rows24({{0xFF0000, 0x00FF00}, {0x0000FF, 0}});
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const std::string icon = test::IconFile(image);
    struct Case {
        std::string name;
        std::string bytes;
        std::string fromItsOwnName; // the same bytes under the name of their format
    };
    const Case converted[] = {
        {"photo.jpg", png, "photo.png"},
        {"scan", png, "scan.png"},
        {"logo.BMP", gif, "logo.gif"},
        {"drawing.png", bmp, "drawing.bmp"},
    };
    for (const auto& [name, bytes, fromItsOwnName] : converted) {
        EXPECT_EQ(PageOf(name, bytes), PageOf(fromItsOwnName, bytes)) << name;
    }
    const std::pair<std::string, std::string> refused[] = {
        // A damaged file is told as what its bytes show.
        {Write("cut.jpg", Cut(png)), "PNG image is not valid (unexpected end of file)"},
        {Write("cut", Cut(gif)), "GIF image is not valid (the file ends before its picture does)"},
        {Write("icon.bmp", icon), "Can only modify an image if it contains a bitmap."},
        // Bytes that show no format: the extension decides, as it always did.
        {Write("text.jpg", "not a picture, but text"),
         "JPEG image is not valid (Not a JPEG file: starts with 0x6e 0x6f)"},
        {Write("text.bmp", "not a picture, but text"),
         "Bitmap image is not valid (it does not start with BM)"},
        {Write("notes", "not a picture, but text"), "Unknown picture file extension (.)"},
        {Write("notes.jp2", "not a picture, but text"), "Unknown picture file extension (.jp2)"},
    };
    for (const auto& [picture, message] : refused) {
        const auto [output, status] =
            test::Shell(QUILTOR_CONVERT " -o /dev/null '" + picture + "' 2>&1");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(output, picture + ": " + message + "\n");
    }
    // Standard input knows icons as well as bitmaps and the other formats.
    EXPECT_EQ(test::Shell("cat '" + Write("piped.ico", icon) + "' | " QUILTOR_CONVERT " - 2>&1"),
              std::pair(std::string("-: Can only modify an image if it contains a bitmap.\n"), 1));
}

// The converter's peak memory, in KiB, and its messages, for one picture; "-" with input, the
// picture on a pipe fed by a process of its own, which writes input's start and then its piece
// over and over until the converter stops reading.
struct Piped {
    std::string start;
    std::string piece; // empty: the input ends after its start
};
std::pair<long, std::string> PeakAndErrors(const std::string& picture, const std::string& errors,
                                           const Piped& input = {}) {
    int pipe[2] = {-1, -1};
    pid_t writer = -1;
    if (picture == "-") {
        ::pipe(pipe);
        writer = ::fork();
        if (writer == 0) {
            ::close(pipe[0]);
            ::signal(SIGPIPE, SIG_DFL);
            ::write(pipe[1], input.start.data(), input.start.size());
            std::string block;
            while (!input.piece.empty() && block.size() < (1u << 16)) {
                block += input.piece;
            }
            while (!block.empty() && ::write(pipe[1], block.data(), block.size()) > 0) {
            }
            ::_exit(0);
        }
        ::close(pipe[1]);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60); // a converter that reads for ever fails the test instead of hanging it
        if (pipe[0] >= 0) {
            ::dup2(pipe[0], STDIN_FILENO);
        }
        ::dup2(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        ::execl(QUILTOR_CONVERT, QUILTOR_CONVERT, "-o", "/dev/null", picture.c_str(), nullptr);
        ::_exit(127);
    }
    if (pipe[0] >= 0) {
        ::close(pipe[0]);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (writer > 0) {
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
    }
    std::ifstream in(errors);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!WIFEXITED(status)) {
        text += "ended by signal " + std::to_string(WTERMSIG(status));
    }
    return {usage.ru_maxrss, text};
}

// A file of fuzz/regressions, by its path there.
std::string Regression(const std::string& path) {
    return QUILTOR_SOURCE_DIR "/fuzz/regressions/" + path;
}

// A big-endian 32-bit number, as PNG and JPEG lengths are written.
std::string Be32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A progressive JPEG of one component whose first DC scan comes again and again.
std::string RepeatedScans(int scans) {
    std::string jpeg("\xFF\xD8", 2);
    jpeg += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    jpeg += std::string("\xFF\xC2\x00\x0B\x08\x00\x40\x00\x40\x01\x01\x11\x00", 13);
    jpeg += std::string("\xFF\xC4\x00\x14\x00\x01", 6) + std::string(15, '\0') + '\0';
    const std::string scan("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x00\x00\x00", 12);
    for (int i = 0; i < scans; ++i) {
        jpeg += scan;
    }
    return jpeg + std::string("\xFF\xD9", 2);
}

// A format neither program reads is named, whatever the file is called: by the converter, from
// a file or standard input, and by the window where the extension names a format read through a
// library. The window keeps its refusal of an extension it does not know.
// AVIF and HEIC are read by libheif, known by their first bytes whatever their names, from a
// file or a pipe, their profiles applied; what the library refuses is told with its reason.
TEST_F(Formats, AvifAndHeicAreRead) {
    // Two halves of flat colour, which a lossy coder keeps within a few levels.
    constexpr int kWidth = 32, kHeight = 16;
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const bool left = i % kWidth < kWidth / 2;
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(left ? 200 : 40),
                               static_cast<std::uint8_t>(left ? 100 : 50),
                               static_cast<std::uint8_t>(left ? 50 : 235)});
    }
    const auto expectColours = [&](const std::string& path, Colour left, Colour right) {
        const Picture picture = LoadPicture(path);
        ASSERT_EQ(picture.Width(), kWidth) << path;
        ASSERT_EQ(picture.Height(), kHeight) << path;
        std::vector<Colour> row(kWidth);
        picture.ReadRow(kHeight / 2, row);
        for (const auto& [shown, wanted] : {std::pair{row[4], left}, std::pair{row[28], right}}) {
            for (int shift = 0; shift < 24; shift += 8) {
                EXPECT_NEAR(static_cast<int>(shown >> shift & 0xFF),
                            static_cast<int>(wanted >> shift & 0xFF), 4)
                    << path << " channel " << shift / 8;
            }
        }
    };
    const struct {
        heif_compression_format format;
        const char* name;
        std::string refused;
    } kinds[] = {{heif_compression_AV1, "picture.avif", "AVIF image is not valid"},
                 {heif_compression_HEVC, "picture.heic", "HEIC image is not valid"}};
    for (const auto& kind : kinds) {
        const std::string file = test::EncodeHeif(kind.format, kWidth, kHeight, rgb);
        // Colours as the window keeps them: red in the low byte.
        expectColours(Write(kind.name, file), 0x3264C8, 0xEB3228);
        expectColours(Write(std::string(kind.name) + ".png", file), 0x3264C8, 0xEB3228);
        const auto [piped, status] = test::Shell(QUILTOR_CONVERT " --fragment - < '" +
                                                 (dir_ / kind.name).string() + "' 2>&1");
        EXPECT_EQ(status, 0) << piped;
        EXPECT_NE(piped.find("<col span=32 width=1>"), std::string::npos) << piped;
        expectColours(
            Write(std::string("adobe-") + kind.name,
                  test::EncodeHeif(kind.format, kWidth, kHeight, rgb, test::AdobeRgbProfile())),
            0x2A64E3, 0xF02E1E);
        const std::string cut = Write(std::string("cut-") + kind.name, file.substr(0, 300));
        EXPECT_EQ(test::Refusal([&] { LoadPicture(cut); }), kind.refused);
        // The converter adds the library's reason.
        const auto [told, failed] = test::Shell(QUILTOR_CONVERT " '" + cut + "' 2>&1");
        EXPECT_EQ(told.rfind(cut + ": " + kind.refused + " (", 0), 0u) << told;
        EXPECT_TRUE(told.ends_with(")\n")) << told;
    }
}

// A damaged HEIC whose stream libde265 cannot finish is refused, whatever the memory held before
// (glibc fills fresh allocations with MALLOC_PERTURB_'s pattern here): libheif's own plugin would
// give the parts libde265 left unwritten as they lay in memory.
TEST_F(Formats, ADamagedHeicIsRefusedWhateverTheMemoryHeld) {
    const std::string damaged =
        QUILTOR_SOURCE_DIR "/fuzz/regressions/heic/damaged-stream-left-unwritten.heic";
    for (const char* pattern : {"0", "85", "170"}) {
        EXPECT_EQ(
            test::Shell(std::string("MALLOC_PERTURB_=") + pattern + " " +
                        QUILTOR_CONVERT " -o - '" + damaged + "' 2>&1"),
            std::pair(damaged + ": HEIC image is not valid (its HEVC stream is damaged)\n", 1))
            << "with memory filled by " << pattern;
    }
}

// A damaged HEIC whose pictures libde265 makes itself (with sample adaptive offset on) and leaves
// partly unwritten gives the same page whatever the memory held before.
TEST_F(Formats, AHeicLeftPartlyUnwrittenGivesOnePageWhateverTheMemoryHeld) {
    const std::string damaged = QUILTOR_SOURCE_DIR
        "/fuzz/regressions/heic/sample-offsets-over-a-picture-left-unwritten.heic";
    const auto page = [&](const char* pattern) {
        return test::Shell(std::string("MALLOC_PERTURB_=") + pattern + " " + QUILTOR_CONVERT +
                           " -o - '" + damaged + "' 2>&1");
    };
    const auto clean = page("0");
    ASSERT_EQ(clean.second, 0) << clean.first;
    for (const char* pattern : {"85", "170"}) {
        EXPECT_EQ(page(pattern), clean) << "with memory filled by " << pattern;
    }
}

// TIFF is read by libtiff whatever its name, from a file or a pipe, turned as its orientation
// tag says, its profile applied; what libtiff refuses is told with a reason of our own.
TEST_F(Formats, TiffIsRead) {
    constexpr std::uint32_t A = 0xC86432, B = 0x2832EB, C = 0x10A020, D = 0xF0F0F0;
    std::vector<std::uint8_t> rgb;
    for (const std::uint32_t pixel : {A, B, C, D}) {
        rgb.insert(rgb.end(),
                   {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                    static_cast<std::uint8_t>(pixel)});
    }
    test::WriteTiff((dir_ / "square.tif").string(), 2, 2, rgb);
    ExpectPageOfPixels("square.tif", Read((dir_ / "square.tif").string()), {{A, B}, {C, D}});
    // A side-swapping orientation swaps the page's sides (every orientation: EveryFormatTest).
    const std::vector<std::uint8_t> ab(rgb.begin(), rgb.begin() + 6);
    test::WriteTiff((dir_ / "wide.tif").string(), 2, 1, ab, ORIENTATION_RIGHTTOP);
    ExpectPageOfPixels("wide.tif", Read((dir_ / "wide.tif").string()), {{A}, {B}});
    // The colours Chromium shows of these two in Adobe RGB (as a PNG's).
    std::vector<std::uint8_t> twice = ab;
    twice.insert(twice.end(), ab.begin(), ab.end());
    test::WriteTiff((dir_ / "adobe.tif").string(), 2, 2, twice, ORIENTATION_TOPLEFT,
                    test::AdobeRgbProfile());
    ExpectPageOfPixels("adobe.tiff", Read((dir_ / "adobe.tif").string()),
                       {{0xE3642A, 0x1E2EF0}, {0xE3642A, 0x1E2EF0}});
    const std::string cut = Write("cut.tif", Read((dir_ / "adobe.tif").string()).substr(0, 40));
    EXPECT_EQ(test::Refusal([&] { LoadPicture(cut); }), "TIFF image is not valid");
    const auto [told, failed] = test::Shell(QUILTOR_CONVERT " '" + cut + "' 2>&1");
    EXPECT_EQ(told.rfind(cut + ": TIFF image is not valid (", 0), 0u) << told;
}

// A TIFF in CIE L*a*b* shows the colours Little CMS makes of them through Pillow (ImageCms, D50 to
// sRGB); a palette TIFF with alpha has its colours over white, as Pillow and ImageMagick show it.
TEST_F(Formats, TiffInLabAndWithAPaletteAndAlphaShowAsOtherToolsShowThem) {
    // A TIFF of one row of four pixels of 8-bit samples, its pixels still to be written.
    const auto rowOfFour = [&](const char* name, int samples, int photometric) {
        TIFF* tiff = TIFFOpen((dir_ / name).string().c_str(), "w");
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4u);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        return tiff;
    };
    TIFF* lab = rowOfFour("lab.tif", 3, PHOTOMETRIC_CIELAB);
    // L* 0 to 255 for 0 to 100; a* and b* signed.
    std::uint8_t samples[] = {255, 0, 0, 136, 80, 67, 128, 0, 0, 60, 0xE4, 32};
    TIFFWriteScanline(lab, samples, 0, 0);
    TIFFClose(lab);
    ExpectPageOfPixels("lab.tif", Read((dir_ / "lab.tif").string()),
                       {{0xFEFFFE, 0xFA030B, 0x777777, 0x0F4201}});

    TIFF* palette = rowOfFour("palette.tif", 2, PHOTOMETRIC_PALETTE);
    const std::uint16_t unassociated[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(palette, TIFFTAG_EXTRASAMPLES, 1, unassociated);
    std::vector<std::uint16_t> red(256), green(256), blue(256);
    red[0] = 0xFFFF;   // red
    blue[1] = 0xFFFF;  // blue
    green[2] = 0xFFFF; // green
    TIFFSetField(palette, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    std::uint8_t indices[] = {0, 255, 1, 128, 1, 0, 2, 64}; // index, alpha
    TIFFWriteScanline(palette, indices, 0, 0);
    TIFFClose(palette);
    ExpectPageOfPixels("palette.tif", Read((dir_ / "palette.tif").string()),
                       {{0xFF0000, 0x7F7FFF, 0xFFFFFF, 0xBFFFBF}});
}

// JPEG XL is read by libjxl whatever its name, from a file or a pipe, in both programs, turned as
// its header says, its profile applied; a damaged file is told in one line of our own.
TEST_F(Formats, JpegXlIsRead) {
    constexpr std::uint32_t A = 0xC86432, B = 0x2832EB, C = 0x10A020;
    const std::vector<std::uint8_t> rgba = {0xC8, 0x64, 0x32, 255, 0x28, 0x32, 0xEB, 255,
                                            0x10, 0xA0, 0x20, 255, 0x99, 0x99, 0x99, 0};
    // Lossless, the see-through pixel over the background.
    ExpectPageOfPixels("picture.jxl", test::EncodeJxl(2, 2, rgba), {{A, B}, {C, 0xFFFFFF}});
    // Turned as its header says, its sides swapped.
    ExpectPageOfPixels("turned.JXL", test::EncodeJxl(2, 1, rgba, 6), {{A}, {B}});
    ExpectPageOfPixels("mirrored.jxl", test::EncodeJxl(2, 1, rgba, 2), {{B, A}});
    const Picture turned = LoadPicture(Write("turned.jxl", test::EncodeJxl(2, 1, rgba, 6)));
    EXPECT_EQ(turned.Width(), 1);
    EXPECT_EQ(turned.Height(), 2);
    // The colours Chromium shows of these two in Adobe RGB (as a PNG's).
    const std::string adobe = test::EncodeJxl(2, 1, rgba, 1, test::AdobeRgbProfile());
    ExpectPageOfPixels("adobe.jxl", adobe, {{0xE3642A, 0x1E2EF0}});
    const std::string cut = Write("cut.jxl", adobe.substr(0, adobe.size() / 2));
    EXPECT_EQ(test::Refusal([&] { LoadPicture(cut); }), "JPEG XL image is not valid");
    const auto [told, failed] = test::Shell(QUILTOR_CONVERT " '" + cut + "' 2>&1");
    // One line, the reason ours: nothing of the library's own.
    EXPECT_EQ(told, cut + ": JPEG XL image is not valid (the file ends before its picture)\n");
    EXPECT_EQ(test::Refusal([&] { LoadPicture(Write("text.jxl", "not a picture")); }),
              "JPEG XL image is not valid");
}

TEST_F(Formats, FormatsNotReadAreRefusedByName) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string("\xFF\x4F\xFF\x51\0\x2F", 6), "JPEG 2000 pictures are not read"},
        {"8BPS\0\x01", "Photoshop (PSD) pictures are not read"},
        {"%PDF-1.7\n", "PDF documents are not read"},
        {"<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
         "SVG drawings are not read"},
    };
    for (const auto& [bytes, refusal] : cases) {
        const std::string file = Write("picture.png", bytes);
        const auto [told, status] = test::Shell(QUILTOR_CONVERT " '" + file + "' 2>&1");
        // The converter ends a message with a full stop, as it ends every other.
        EXPECT_EQ(told, file + ": " + refusal + ".\n");
        const auto [piped, pipedStatus] =
            test::Shell(QUILTOR_CONVERT " - < '" + file + "' 2>&1 >/dev/null");
        EXPECT_EQ(piped, "-: " + refusal + ".\n");
        EXPECT_EQ(test::Refusal([&] { LoadPicture(file); }), refusal);
    }
    EXPECT_EQ(test::Refusal([&] { LoadPicture(Write("picture.jp2", "\xFF\x4F\xFF\x51")); }),
              "Unknown picture file extension (.jp2)");
    // Text that is not SVG is left to the extension's reader.
    EXPECT_EQ(test::Refusal([&] { LoadPicture(Write("notes.png", "<?xml version=\"1.0\"?>")); }),
              "PNG image is not valid");
}

TEST_F(Formats, EveryInputIsBoundedByWhatItsPictureDeclares) {
    // Each refused or read within 64 MiB and seconds, however much input follows; these are
    // measured by bench/input-attacks.
    test::WriteTiff((dir_ / "small.tif").string(), 4, 4, std::vector<std::uint8_t>(48, 200));
    const std::string smallTiff = Read((dir_ / "small.tif").string());
    const std::string png = Png(PNG_COLOR_TYPE_RGB, 8).Encode();
    const std::string webp = test::EncodeWebpLossless(4, 4, std::vector<std::uint8_t>(64, 200));
    std::string claim = "RIFF" + std::string("\x16\0\0\0", 4) + "WEBPVP8X" +
                        std::string("\x0A\0\0\0\0\0\0\0\xFE\x3F\0\xFE\x3F\0", 14);
    struct Case {
        std::string name;
        Piped input; // for "-"; otherwise the file's bytes are input.start
        std::string message;
    };
    const std::string gifScreen("GIF89a\x02\0\x02\0\x80\0\0\0\0\0\xFF\xFF\xFF", 19);
    // An animation of 2 x 2 pixels whose first frame claims 2 GiB.
    const std::string animation = "RIFF" + std::string("\xF0\xFF\xFF\x7F", 4) + "WEBPVP8X" +
                                  std::string("\x0A\0\0\0\x02\0\0\0\x01\0\0\x01\0\0", 14) + "ANIM" +
                                  std::string("\x06\0\0\0\0\0\0\0\0\0", 10) + "ANMF" +
                                  std::string("\xF0\xFF\xFF\x7F", 4);
    const Case cases[] = {
        {"-",
         {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20),
          std::string(1, '\0')},
         "-: JPEG image is not valid (more than 16 MiB before its pixels)\n"},
        {"-",
         {gifScreen + "\x21\xFE", "\x01X"},
         "-: GIF image is not valid (more data than a picture of 2 x 2 pixels can need)\n"},
        {"-",
         {png.substr(0, 33) + Be32(0x7FFFFFFF) + "tEXt", std::string(1, '\0')},
         "-: PNG image is not valid (more than 16 MiB before its pixels)\n"},
        {"-", {webp, std::string(1, '\0')}, ""},
        {"claim.webp", {claim, ""}, "WebP image is not valid (not enough data)\n"},
        {"-",
         {animation, std::string(1, '\0')},
         "-: WebP image is not valid (more data than a picture of 2 x 2 pixels can need)\n"},
        {"scans.jpg", {RepeatedScans(501), ""}, "JPEG image is not valid (more than 500 scans)\n"},
        // A picture that needs seeking or holding, followed by endless zeros: read no further
        // than it needs.
        {"-", {smallTiff, std::string(1, '\0')}, ""},
        {"-",
         {test::EncodeJxl(4, 4, std::vector<std::uint8_t>(64, 200)), std::string(1, '\0')},
         ""},
        // Files that claim far more work than they hold (tests/support/MakeAttackFiles.py).
        {Regression("heic/grid-larger-than-its-header.heic"),
         {},
         "HEIC image is not valid (its picture is larger than its header says)\n"},
        {Regression("tiff/one-strip-claims-16384-squared.tif"),
         {},
         "TIFF image is not valid (its picture lies past the end of the file)\n"},
        {Regression("jxl/1200-layers-make-the-first-frame.jxl"),
         {},
         "JPEG XL image is not valid (more than 64 layers make its first frame)\n"},
        {Regression("png/profile-of-20000-stages.png"), {}, ""},
    };
    for (const auto& [name, input, message] : cases) {
        const std::string picture =
            name == "-" || name.starts_with("/") ? name : Write(name, input.start);
        const auto [peak, errors] = PeakAndErrors(picture, (dir_ / "errors").string(), input);
        EXPECT_EQ(errors, name == "-"       ? message
                          : message.empty() ? ""
                                            : picture + ": " + message)
            << name;
        EXPECT_LT(peak, 64 * 1024) << name << ": " << message;
    }
}

TEST_F(Formats, WhatAHeaderClaimsCostsNothingBeforeItIsAllowed) {
    // 16385 x 16384 pixels, one more row than 256 Mi pixels allow, of each format.
    test::PngPicture png = Png(PNG_COLOR_TYPE_RGB, 8);
    std::string pngBytes = png.Encode();
    // The header's width and height, big-endian after the signature and IHDR's length and type,
    // and its checksum after them.
    const auto putU32 = [](std::string& bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
        }
    };
    putU32(pngBytes, 16, 16385);
    putU32(pngBytes, 20, 16384);
    putU32(pngBytes, 29,
           static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(&pngBytes[12]), 17)));
    test::GifPicture gif{
        .width = 2, .height = 2, .indices = {0, 1, 1, 0}, .palette = {0, 0xFFFFFF}};
    gif.screenWidth = 16385;
    gif.screenHeight = 16384;
    // A text chunk after the header that claims 1.5 GB and ends at once.
    std::string longText = png.Encode().substr(0, 33) + std::string(4, '\0') + "tEXtdate";
    putU32(longText, 33, 1'526'726'693);
    // A GIF whose screen and frame are 16384 x 16384, at the limit, with the data of 2 x 2.
    test::GifPicture small{.width = 2, .height = 2, .indices = {0, 1, 1, 0}, .palette = {0, 1}};
    std::string largeFrame = small.Encode();
    for (const std::size_t at : {6, 8, 32, 34}) { // screen, then frame, width and height
        largeFrame[at] = '\0';
        largeFrame[at + 1] = '\x40';
    }
    const std::string overLimit = " image is too large (16385 x 16384 pixels; at most 268435456)";
    const std::pair<std::string, std::string> cases[] = {
        {"huge.png", "PNG" + overLimit},
        {"huge.gif", "GIF" + overLimit},
        {"long-text.png", "PNG image is not valid (unexpected end of file)"},
        {"large-frame.gif", "GIF image is not valid (Image EOF detected before image complete)"},
    };
    for (const auto& [name, message] : cases) {
        const std::string bytes = name == "huge.png"        ? pngBytes
                                  : name == "huge.gif"      ? gif.Encode()
                                  : name == "long-text.png" ? longText
                                                            : largeFrame;
        const auto [peak, errors] = PeakAndErrors(Write(name, bytes), (dir_ / "errors").string());
        EXPECT_EQ(errors, (dir_ / name).string() + ": " + message + "\n");
        EXPECT_LT(peak, 32 * 1024) << name; // what the header claims would take gigabytes
    }
}

// The chunks of a PNG rebuilt with one chunk's data changed, its length and checksum made anew.
std::string WithChunk(const std::string& png, const std::string& type, const std::string& data) {
    std::string out = png.substr(0, 8);
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = static_cast<std::uint32_t>(
            static_cast<unsigned char>(png[at]) << 24 |
            static_cast<unsigned char>(png[at + 1]) << 16 |
            static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
        const std::string name = png.substr(at + 4, 4);
        const std::string body = name == type ? data : png.substr(at + 8, length);
        std::string chunk = name + body;
        const auto crc = static_cast<std::uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size())));
        for (const std::uint32_t value : {static_cast<std::uint32_t>(body.size()), crc}) {
            if (value == crc) {
                out += chunk;
            }
            for (int shift = 24; shift >= 0; shift -= 8) {
                out += static_cast<char>(value >> shift);
            }
        }
        at += 12 + length;
    }
    return out;
}

// A PNG chunk: its data's length, its type, its data and their checksum.
std::string PngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    return Be32(static_cast<std::uint32_t>(data.size())) + body +
           Be32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                 static_cast<uInt>(body.size()))));
}

// Rows of RGBA pixels as a PNG's compressed data, each row after its filter byte.
std::string PngData(const std::vector<std::string>& rows) {
    std::string raw;
    for (const std::string& row : rows) {
        raw += '\0' + row;
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
    packed.resize(size);
    return packed;
}

// An animated PNG whose default image is not part of its animation shows the animation's first
// frame, as browsers show it, placed on the canvas where its control chunk puts it; one whose
// default image is its first frame shows that.
TEST_F(Formats, AnAnimatedPngShowsTheFirstFrameOfItsAnimation) {
    const std::string red = std::string("\xFF\0\0\xFF", 4);
    const std::string blue = std::string("\0\0\xFF\xFF", 4);
    const std::string none(4, '\0');
    const std::string header =
        "\x89PNG\r\n\x1a\n" +
        PngChunk("IHDR", Be32(4) + Be32(2) + std::string("\x08\x06\0\0\0", 5)) +
        PngChunk("acTL", Be32(1) + Be32(0));
    const std::string defaultImage =
        PngChunk("IDAT", PngData({red + red + red + red, red + red + red + red}));
    // A frame of 2 x 1 at column 1, row 1; dispose and blend ops none and source.
    const std::string control = PngChunk("fcTL", Be32(0) + Be32(2) + Be32(1) + Be32(1) + Be32(1) +
                                                     std::string("\0\x01\0\x64\0\0", 6));
    const std::string frame = PngChunk("fdAT", Be32(1) + PngData({blue + blue}));
    const std::string end = PngChunk("IEND", "");
    constexpr std::uint32_t R = 0xFF0000, B = 0x0000FF, W = 0xFFFFFF;
    ExpectPageOfPixels("first-frame.png", header + defaultImage + control + frame + end,
                       {{W, W, W, W}, {W, B, B, W}});
    // The default image as the first frame: its control chunk before it.
    const std::string whole = PngChunk("fcTL", Be32(0) + Be32(4) + Be32(2) + Be32(0) + Be32(0) +
                                                   std::string("\0\x01\0\x64\0\0", 6));
    ExpectPageOfPixels("default-first.png", header + whole + defaultImage + end,
                       {{R, R, R, R}, {R, R, R, R}});
    // A first frame without its data: the default image.
    ExpectPageOfPixels("no-frame-data.png", header + defaultImage + control + end,
                       {{R, R, R, R}, {R, R, R, R}});
}

TEST_F(Formats, OddTablesAndScreensShowAsBrowsersShowThem) {
    // A transparency table longer than the palette keeps the palette's entries.
    test::PngPicture png = Png(PNG_COLOR_TYPE_PALETTE, 2);
    png.paletteAlpha = {0, 128, 7, 200};
    const std::string longTable =
        WithChunk(png.Encode(), "tRNS", std::string("\x00\x80\x07\xC8\x11\x22\x33", 7));
    ExpectPageOfPixels("long-table.png", longTable, PixelsOf(png));

    // A screen smaller than its first frame grows to the frame's extent.
    test::GifPicture gif{
        .width = 2, .height = 1, .indices = {0, 1}, .palette = {0xFF0000, 0x0000FF}};
    std::string noScreen = gif.Encode();
    noScreen.replace(6, 4, std::string(4, '\0'));
    ExpectPageOfPixels("no-screen.gif", noScreen, {{0xFF0000, 0x0000FF}});
}

TEST_F(Formats, PixelsThatAreAllThereAreReadWithoutTheFilesEnd) {
    std::vector<std::uint8_t> samples(24 * 16 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::uint8_t>(i * 7);
    }
    const std::string jpeg = test::EncodeJpeg(24, 16, JCS_RGB, 3, samples, 90);
    const std::string progressive = test::EncodeJpeg(24, 16, JCS_RGB, 3, samples, 90, true);
    test::GifPicture gifPicture{.width = 24, .height = 16, .palette = {0, 0xFFFFFF}};
    for (int i = 0; i < 24 * 16; ++i) {
        gifPicture.indices.push_back(static_cast<std::uint8_t>(i * i / 5 % 2));
    }
    const std::string gif = gifPicture.Encode();
    const std::string png = Png(PNG_COLOR_TYPE_RGB, 8).Encode();
    const auto without = [](const std::string& bytes, std::size_t count) {
        return bytes.substr(0, bytes.size() - count);
    };
    // Each without its end marker, its trailer or its end chunk, and a GIF without the
    // terminator of its last block either: the same page as the whole file.
    const std::pair<std::string, std::string> cases[][2] = {
        {{"no-eoi.jpg", without(jpeg, 2)}, {"whole.jpg", jpeg}},
        {{"no-eoi-progressive.jpg", without(progressive, 2)},
         {"whole-progressive.jpg", progressive}},
        {{"no-trailer.gif", without(gif, 1)}, {"whole.gif", gif}},
        {{"no-terminator.gif", without(gif, 2)}, {"whole.gif", gif}},
        {{"no-iend.png", without(png, 12)}, {"whole.png", png}},
    };
    for (const auto& [cut, whole] : cases) {
        EXPECT_EQ(PageOf(cut.first, cut.second), PageOf(whole.first, whole.second)) << cut.first;
        EXPECT_EQ(PageFromPipe(cut.second), PageFromPipe(whole.second)) << cut.first;
    }
    // Cut in its pixels, each is refused.
    const std::pair<std::string, std::string> refused[] = {
        {"cut.jpg", "JPEG image is not valid (Premature end of input file)"},
        {"cut-progressive.jpg", "JPEG image is not valid (Premature end of input file)"},
        {"cut.gif", "GIF image is not valid (the file ends before its picture does)"},
        {"cut.png", "PNG image is not valid (unexpected end of file)"},
    };
    const std::string cutBytes[] = {without(jpeg, 40), without(progressive, 40), without(gif, 12),
                                    without(png, 30)};
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        const std::string picture = Write(refused[i].first, cutBytes[i]);
        EXPECT_EQ(Run({"-o", "/dev/null", picture}), 1);
        EXPECT_EQ(Errors(), picture + ": " + refused[i].second + "\n");
        ResetErrors();
    }
}

} // namespace
} // namespace quiltor
