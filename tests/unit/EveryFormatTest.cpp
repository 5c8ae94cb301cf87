// One picture in every format read through a library, written by the format's own encoder in every
// way the format can store it: turned by each of the eight orientations, without alpha, with
// straight and with premultiplied alpha, without a profile, with a matching one, with one of the
// wrong kind and with coded Display P3 primaries. Each shows the colours and the size a browser
// shows, in the window as in the converter's page.
#include "tests/support/BmpBuilder.h"
#include "tests/support/ConverterTest.h"
#include "tests/support/HeifEncoder.h"
#include "tests/support/JxlEncoder.h"
#include "tests/support/PictureEncoders.h"
#include "tests/support/Profiles.h"
#include "tests/support/TiffEncoder.h"
#include "widgets/Picture.h"

#include <array>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <zlib.h>

namespace quiltor {
namespace {

// Six blocks of one colour, A B C over D E F, 0xRRGGBB, as stored.
constexpr int kBlock = 16;
constexpr int kWidth = 3 * kBlock;
constexpr int kHeight = 2 * kBlock;
constexpr std::array<std::uint32_t, 6> kStored = {0xC86432, 0x2832EB, 0x808080,
                                                  0xFF0000, 0x00FF00, 0x000000};
// The same as Chromium shows them from Adobe RGB and from coded Display P3.
constexpr std::array<std::uint32_t, 6> kFromAdobeRgb = {0xE3642A, 0x1E2EF0, 0x818181,
                                                        0xFF0000, 0x00FF00, 0x000000};
constexpr std::array<std::uint32_t, 6> kFromDisplayP3 = {0xD75D1F, 0x2532F4, 0x808080,
                                                         0xFF0000, 0x00FF00, 0x000000};
// Block A's alpha where the picture has one.
constexpr std::uint32_t kAlpha = 128;

enum class Alpha { None, Straight, Premultiplied };
enum class Profile { None, Matching, WrongKind, CodedP3 };

struct Stored {
    int orientation = 1;
    Alpha alpha = Alpha::None;
    Profile profile = Profile::None;
};

std::string Describe(const Stored& stored) {
    constexpr const char* kAlphas[] = {"opaque", "straight alpha", "premultiplied alpha"};
    constexpr const char* kProfiles[] = {"no profile", "Adobe RGB", "a grey profile",
                                         "coded Display P3"};
    return "orientation " + std::to_string(stored.orientation) + ", " +
           kAlphas[static_cast<int>(stored.alpha)] + ", " +
           kProfiles[static_cast<int>(stored.profile)];
}

// The blocks as each orientation shows them, by their index in A B C D E F.
std::vector<std::vector<int>> ShownBlocks(int orientation) {
    constexpr int A = 0, B = 1, C = 2, D = 3, E = 4, F = 5;
    switch (orientation) {
    case 2:
        return {{C, B, A}, {F, E, D}};
    case 3:
        return {{F, E, D}, {C, B, A}};
    case 4:
        return {{D, E, F}, {A, B, C}};
    case 5:
        return {{A, D}, {B, E}, {C, F}};
    case 6:
        return {{D, A}, {E, B}, {F, C}};
    case 7:
        return {{F, C}, {E, B}, {D, A}};
    case 8:
        return {{C, F}, {B, E}, {A, D}};
    default:
        return {{A, B, C}, {D, E, F}};
    }
}

// The stored pixels, RGBA or RGB, from the top.
std::vector<std::uint8_t> Pixels(Alpha alpha, bool withAlpha) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int block = y / kBlock * 3 + x / kBlock;
            const std::uint32_t rgb = kStored[static_cast<std::size_t>(block)];
            const std::uint32_t a = block == 0 && alpha != Alpha::None ? kAlpha : 255;
            for (int shift = 16; shift >= 0; shift -= 8) {
                const std::uint32_t channel = rgb >> shift & 0xFF;
                pixels.push_back(static_cast<std::uint8_t>(
                    alpha == Alpha::Premultiplied ? (channel * a + 127) / 255 : channel));
            }
            if (withAlpha) {
                pixels.push_back(static_cast<std::uint8_t>(a));
            }
        }
    }
    return pixels;
}

std::string Icc(Profile profile) {
    return profile == Profile::Matching    ? test::AdobeRgbProfile()
           : profile == Profile::WrongKind ? test::LinearGreyProfile()
                                           : "";
}

std::string Exif(int orientation) {
    return orientation == 1 ? ""
                            : test::ExifWithOrientation(static_cast<std::uint16_t>(orientation));
}

// What one format can store, and its encoder.
struct Format {
    std::string extension;
    bool turns; // all eight orientations; else the first alone
    std::vector<Alpha> alphas;
    std::vector<Profile> profiles;
    int tolerance;       // levels a channel may be from the colour, for lossy coding and rounding
    std::uint32_t alpha; // block A's alpha where it has one
    std::function<std::string(const Stored&, const std::string& path)> encode;
};

// A PNG chunk's bytes: length, type, data, checksum.
std::string Chunk(const std::string& type, const std::string& data) {
    std::string chunk;
    for (const std::uint32_t value : {static_cast<std::uint32_t>(data.size())}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            chunk += static_cast<char>(value >> shift);
        }
    }
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    chunk += body;
    for (int shift = 24; shift >= 0; shift -= 8) {
        chunk += static_cast<char>(crc >> shift);
    }
    return chunk;
}

// An iCCP chunk of any profile, put after the header: libpng writes none whose colour space is
// not the picture's.
std::string WithProfile(const std::string& png, const std::string& icc) {
    uLongf size = compressBound(static_cast<uLong>(icc.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(icc.data()), static_cast<uLong>(icc.size()), 9);
    packed.resize(size);
    constexpr std::size_t kAfterHeader = 8 + 25;
    return png.substr(0, kAfterHeader) + Chunk("iCCP", std::string("profile\0\0", 9) + packed) +
           png.substr(kAfterHeader);
}

std::string Png(const Stored& stored, const std::string&) {
    test::PngPicture png{.width = kWidth,
                         .height = kHeight,
                         .colourType = stored.alpha == Alpha::None ? PNG_COLOR_TYPE_RGB
                                                                   : PNG_COLOR_TYPE_RGBA};
    for (const std::uint8_t sample : Pixels(stored.alpha, stored.alpha != Alpha::None)) {
        png.samples.push_back(sample);
    }
    // The chunk holds the TIFF structure alone, without the "Exif\0\0" of a JPEG's block.
    const std::string exif = Exif(stored.orientation);
    png.exif = exif.empty() ? exif : exif.substr(6);
    return stored.profile == Profile::None ? png.Encode()
                                           : WithProfile(png.Encode(), Icc(stored.profile));
}

std::string Jpeg(const Stored& stored, const std::string&) {
    return test::EncodeJpeg(kWidth, kHeight, JCS_RGB, 3, Pixels(Alpha::None, false), 100, false,
                            Exif(stored.orientation), Icc(stored.profile));
}

std::string Gif(const Stored& stored, const std::string&) {
    test::GifPicture gif{.width = kWidth, .height = kHeight};
    gif.palette.assign(kStored.begin(), kStored.end());
    gif.palette.resize(8);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            gif.indices.push_back(static_cast<std::uint8_t>(y / kBlock * 3 + x / kBlock));
        }
    }
    // A GIF's alpha is all or nothing: block A transparent.
    gif.transparent = stored.alpha == Alpha::Straight ? 0 : -1;
    return gif.Encode();
}

std::string Webp(const Stored& stored, const std::string&) {
    const std::string webp = test::EncodeWebpLossless(kWidth, kHeight, Pixels(stored.alpha, true));
    const std::string icc = Icc(stored.profile);
    return icc.empty() ? webp : test::WithIccProfile(webp, icc);
}

std::string Heif(heif_compression_format format, const Stored& stored) {
    const bool alpha = stored.alpha != Alpha::None;
    return test::EncodeHeif(format, kWidth, kHeight, Pixels(stored.alpha, alpha),
                            {.icc = Icc(stored.profile),
                             .nclxPrimaries = stored.profile == Profile::CodedP3
                                                  ? std::optional<int>(12)
                                                  : std::nullopt,
                             .orientation = stored.orientation,
                             .alpha = alpha,
                             .premultiplied = stored.alpha == Alpha::Premultiplied});
}

std::string Tiff(const Stored& stored, const std::string& path) {
    const int alpha = stored.alpha == Alpha::Straight        ? EXTRASAMPLE_UNASSALPHA
                      : stored.alpha == Alpha::Premultiplied ? EXTRASAMPLE_ASSOCALPHA
                                                             : 0;
    test::WriteTiff(path, kWidth, kHeight, Pixels(stored.alpha, alpha != 0), stored.orientation,
                    Icc(stored.profile), alpha);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Jxl(const Stored& stored, const std::string&) {
    const bool alpha = stored.alpha != Alpha::None;
    return test::EncodeJxl(kWidth, kHeight, Pixels(stored.alpha, alpha), stored.orientation,
                           Icc(stored.profile), alpha);
}

std::string Bmp(const Stored&, const std::string&) {
    std::vector<std::vector<std::uint32_t>> rows;
    for (int y = 0; y < kHeight; ++y) {
        rows.emplace_back();
        for (int x = 0; x < kWidth; ++x) {
            rows.back().push_back(kStored[static_cast<std::size_t>(y / kBlock * 3 + x / kBlock)]);
        }
    }
    return test::BmpBuilder::Rows24(rows);
}

const std::vector<Format>& Formats() {
    const std::vector<Alpha> opaque = {Alpha::None};
    const std::vector<Alpha> straight = {Alpha::None, Alpha::Straight};
    const std::vector<Alpha> both = {Alpha::None, Alpha::Straight, Alpha::Premultiplied};
    const std::vector<Profile> none = {Profile::None};
    const std::vector<Profile> icc = {Profile::None, Profile::Matching, Profile::WrongKind};
    const std::vector<Profile> coded = {Profile::None, Profile::Matching, Profile::WrongKind,
                                        Profile::CodedP3};
    const auto heif = [](heif_compression_format format) {
        return [format](const Stored& stored, const std::string&) { return Heif(format, stored); };
    };
    static const std::vector<Format> formats = {
        {"bmp", false, opaque, none, 0, kAlpha, Bmp},
        {"png", true, straight, icc, 1, kAlpha, Png},
        {"jpg", true, opaque, icc, 2, kAlpha, Jpeg},
        // A GIF's alpha is all or nothing.
        {"gif", false, straight, none, 0, 0, Gif},
        // Browsers do not turn a WebP as its EXIF says.
        {"webp", false, straight, icc, 1, kAlpha, Webp},
        {"avif", true, both, coded, 5, kAlpha, heif(heif_compression_AV1)},
        {"heic", true, both, coded, 5, kAlpha, heif(heif_compression_HEVC)},
        {"tif", true, both, icc, 1, kAlpha, Tiff},
        // libjxl takes no profile of the wrong kind, and its encoder no premultiplied alpha.
        {"jxl", true, straight, {Profile::None, Profile::Matching}, 1, kAlpha, Jxl},
    };
    return formats;
}

// The colour block shows, over white where it has alpha.
std::uint32_t Expected(int block, const Stored& stored, std::uint32_t alpha) {
    const auto& shown = stored.profile == Profile::Matching  ? kFromAdobeRgb
                        : stored.profile == Profile::CodedP3 ? kFromDisplayP3
                                                             : kStored;
    const std::uint32_t rgb = shown[static_cast<std::size_t>(block)];
    if (block != 0 || stored.alpha == Alpha::None) {
        return rgb;
    }
    std::uint32_t over = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        over |= ((rgb >> shift & 0xFF) * alpha + 255 * (255 - alpha) + 127) / 255 << shift;
    }
    return over;
}

// The page's pixels, 0xRRGGBB, row by row, from a page of a cell a pixel.
std::vector<std::vector<std::uint32_t>> PagePixels(const std::string& page) {
    std::vector<std::vector<std::uint32_t>> rows;
    std::istringstream lines(page);
    const std::regex cell("bgcolor=#([0-9a-f]{6})");
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("<tr>")) {
            continue;
        }
        rows.emplace_back();
        for (std::sregex_iterator at(line.begin(), line.end(), cell), end; at != end; ++at) {
            rows.back().push_back(static_cast<std::uint32_t>(std::stoul((*at)[1], nullptr, 16)));
        }
    }
    return rows;
}

std::vector<std::vector<std::uint32_t>> WindowPixels(const Picture& picture) {
    std::vector<std::vector<std::uint32_t>> rows;
    std::vector<Colour> row(static_cast<std::size_t>(picture.Width()));
    for (int y = 0; y < picture.Height(); ++y) {
        picture.ReadRow(y, row);
        rows.emplace_back();
        for (const Colour c : row) {
            rows.back().push_back((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
        }
    }
    return rows;
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) >
            tolerance) {
            return false;
        }
    }
    return true;
}

class EveryFormat : public test::ConverterTest {
protected:
    // The page of the file, one cell a pixel, as the converter writes it.
    std::vector<std::vector<std::uint32_t>> ConvertedPixels(const std::string& picture) {
        const std::string page = picture + ".html";
        EXPECT_EQ(Run({"--plain", "--no-merge", "--fragment", "-o", page, picture}), 0) << Errors();
        return PagePixels(Read(page));
    }
};

TEST_F(EveryFormat, ShowsItsColoursTurnedOverWhiteInBothPrograms) {
    int files = 0;
    for (const Format& format : Formats()) {
        for (int orientation = 1; orientation <= (format.turns ? 8 : 1); ++orientation) {
            for (const Alpha alpha : format.alphas) {
                for (const Profile profile : format.profiles) {
                    const Stored stored{orientation, alpha, profile};
                    const std::string name =
                        "picture-" + std::to_string(++files) + "." + format.extension;
                    const std::string path = (dir_ / name).string();
                    Write(name, format.encode(stored, path));
                    const std::string what = name + ": " + Describe(stored);
                    const auto page = ConvertedPixels(path);
                    const auto blocks = ShownBlocks(orientation);
                    ASSERT_EQ(page.size(), blocks.size() * kBlock) << what;
                    ASSERT_EQ(page.front().size(), blocks.front().size() * kBlock) << what;
                    for (std::size_t by = 0; by < blocks.size(); ++by) {
                        for (std::size_t bx = 0; bx < blocks[by].size(); ++bx) {
                            const std::uint32_t shown =
                                page[by * kBlock + kBlock / 2][bx * kBlock + kBlock / 2];
                            const std::uint32_t expected =
                                Expected(blocks[by][bx], stored, format.alpha);
                            EXPECT_TRUE(Near(shown, expected, format.tolerance))
                                << what << ": block " << bx << "," << by << " shows " << std::hex
                                << shown << ", not " << expected;
                        }
                    }
                    EXPECT_EQ(WindowPixels(LoadPicture(path)), page) << what << " in the window";
                }
            }
        }
    }
    EXPECT_GT(files, 300);
}

// Whether a page has coloured cells, the window's or the page for today.
bool HasCells(const std::string& page) {
    return page.find("bgcolor=#") != std::string::npos ||
           page.find("BGCOLOR=\"#") != std::string::npos;
}

// Every option of the converter on every format, from a file and from standard input: a page,
// never a refusal of a picture that is readable.
TEST_F(EveryFormat, EveryOptionMakesAPageOfEveryFormat) {
    const std::vector<std::vector<std::string>> options = {
        {"--colors=16"}, {"--width=20"},
        {"--scale=0.5"}, {"--cell=4"},
        {"--email"},     {"--max-bytes=20000"},
        {"--no-merge"},  {"--plain"},
        {"--classic"},   {"--colors=4", "--width=30"}};
    for (const Format& format : Formats()) {
        const Stored stored{};
        const std::string name = "picture." + format.extension;
        const std::string path = (dir_ / name).string();
        Write(name, format.encode(stored, path));
        for (const auto& option : options) {
            const std::string what = name + " " + option.front();
            std::vector<std::string> arguments = option;
            arguments.insert(arguments.end(), {"-o", path + ".html", path});
            EXPECT_EQ(Run(arguments), 0) << what << ": " << Errors();
            ResetErrors();
            EXPECT_TRUE(HasCells(Read(path + ".html"))) << what;
            std::string line;
            for (const auto& word : option) {
                line += " '" + word + "'";
            }
            const auto [page, status] =
                test::Shell(QUILTOR_CONVERT + line + " - < '" + path + "' 2>&1");
            EXPECT_EQ(status, 0) << what << " from standard input: " << page.substr(0, 200);
            EXPECT_TRUE(HasCells(page)) << what << " from standard input";
        }
    }
}

} // namespace
} // namespace quiltor
