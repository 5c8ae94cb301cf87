// Pages made by quiltor-convert, rendered by headless Chromium: the screenshot shows the picture
// pixel for pixel, for the page for today (a cell per pixel, runs, rectangles, larger cells) at
// the page's top left, and for the window's page with --pixel-exact inside the body's margin.
#include "tests/support/BmpBuilder.h"
#include "tests/support/TempDirTest.h"

#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace quiltor {
namespace {

namespace fs = std::filesystem;

constexpr int kBodyMargin = 8; // a browser's default margin around the page body

// A picture of width x height colours (0xRRGGBB), as a 24-bit bitmap.
struct TestPicture {
    std::string name;
    int width;
    int height;
    std::vector<std::uint32_t> rgb; // top row first

    std::string Bmp() const {
        std::vector<std::vector<std::uint32_t>> rows;
        for (int y = 0; y < height; ++y) {
            const auto first = rgb.begin() + static_cast<std::ptrdiff_t>(y) * width;
            rows.emplace_back(first, first + width);
        }
        return test::BmpBuilder::Rows24(rows);
    }
};

TestPicture Noise() {
    TestPicture p{"noise", 61, 37, {}};
    std::mt19937 random(7);
    for (int i = 0; i < p.width * p.height; ++i) {
        p.rgb.push_back(random() & 0xFFFFFF);
    }
    return p;
}

TestPicture FlatShape() {
    TestPicture p{"shape", 90, 60, {}};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int dx = x - 45;
            const int dy = y - 30;
            p.rgb.push_back(dx * dx + dy * dy < 400 ? 0xC03020 : (y < 10 ? 0x2040FF : 0xF0F0E0));
        }
    }
    return p;
}

TestPicture OneRow() {
    TestPicture p{"row", 13, 1, {}};
    for (int i = 0; i < p.width; ++i) {
        p.rgb.push_back(i < 4 ? 0x112233
                              : static_cast<std::uint32_t>(0x123456 * (i / 3)) & 0xFFFFFF);
    }
    return p;
}

TestPicture OneColumn() {
    TestPicture p{"column", 1, 9, {}};
    for (int i = 0; i < p.height; ++i) {
        p.rgb.push_back(i < 5 ? 0xA0B0C0 : 0x0000FF);
    }
    return p;
}

TestPicture OddWidth() {
    TestPicture p{"odd", 7, 5, {}};
    for (int i = 0; i < p.width * p.height; ++i) {
        p.rgb.push_back(i % 3 == 0 ? 0x000000 : static_cast<std::uint32_t>(0x10 * i) << 8 | 0x80);
    }
    return p;
}

enum class Renderer { Chromium, Firefox };

// A kind of page: the converter's options, where the picture starts on the screen, how many
// screen pixels a picture pixel's side takes, and the browser that shows it.
struct PageKind {
    const char* name;
    const char* options;
    int left;
    int top;
    int cell;
    Renderer renderer = Renderer::Chromium;
};

// The command that has the browser take a screenshot of the page, with a home and a profile of
// its own in dir: both browsers keep settings and caches there whatever profile they are given.
std::string RenderCommand(Renderer renderer, const fs::path& dir, const std::string& name,
                          const fs::path& page, const fs::path& shot) {
    const std::string environment = "HOME='" + dir.string() + "' XDG_CONFIG_HOME='" +
                                    (dir / "config").string() + "' XDG_CACHE_HOME='" +
                                    (dir / "cache").string() + "' timeout 120 ";
    const std::string log = " >'" + (dir / "browser.log").string() + "' 2>&1";
    const fs::path profile = dir / ("profile-" + name);
    if (renderer == Renderer::Firefox) {
        fs::create_directories(profile);
        return environment + "'" + QUILTOR_FIREFOX + "' --headless --no-remote --profile '" +
               profile.string() + "' --window-size=500,400 --screenshot '" + shot.string() +
               "' 'file://" + page.string() + "'" + log;
    }
    return environment + "'" + QUILTOR_CHROMIUM +
           "' --headless --no-sandbox --disable-gpu --no-first-run"
           " --disable-background-networking --disable-component-update --disable-sync"
           " --hide-scrollbars --force-color-profile=srgb --window-size=500,400"
           " --user-data-dir='" +
           profile.string() + "' --screenshot='" + shot.string() + "' 'file://" + page.string() +
           "'" + log;
}

class Browser : public ::testing::TestWithParam<PageKind> {};

TEST_P(Browser, ScreenshotShowsThePicturePixelForPixel) {
    const PageKind& kind = GetParam();
    const fs::path dir = test::UniqueTempDir(std::string("quiltor-browser-") + kind.name);
    for (const char* browser : {QUILTOR_CHROMIUM, QUILTOR_FIREFOX}) {
        ASSERT_TRUE(fs::exists(browser)) << "the browser test needs " << browser;
    }

    for (const TestPicture& picture : {Noise(), FlatShape(), OddWidth(), OneRow(), OneColumn()}) {
        SCOPED_TRACE(picture.name);
        const fs::path bmp = dir / (picture.name + ".bmp");
        std::ofstream(bmp, std::ios::binary) << picture.Bmp();
        const fs::path page = dir / (picture.name + ".html");
        const fs::path shot = dir / (picture.name + ".png");
        const std::string convert = std::string("'") + QUILTOR_CONVERT + "' " + kind.options +
                                    " -o '" + page.string() + "' '" + bmp.string() + "'";
        ASSERT_EQ(std::system(convert.c_str()), 0) << convert;
        const std::string render = RenderCommand(kind.renderer, dir, picture.name, page, shot);
        ASSERT_EQ(std::system(render.c_str()), 0) << render;

        const QImage screen =
            QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_RGB32);
        const int left = kind.left;
        const int top = kind.top;
        const int cell = kind.cell;
        ASSERT_GE(screen.width(), left + picture.width * cell);
        ASSERT_GE(screen.height(), top + picture.height * cell);
        int wrong = 0;
        std::string first;
        for (int y = 0; y < picture.height * cell; ++y) {
            for (int x = 0; x < picture.width * cell; ++x) {
                const QRgb shown = screen.pixel(left + x, top + y) & 0xFFFFFF;
                const std::uint32_t want =
                    picture.rgb[static_cast<std::size_t>(y / cell * picture.width + x / cell)];
                if (shown != want && wrong++ == 0) {
                    first = std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first;
        // Nothing of the table spills beyond the picture: the pixels right of and below it are
        // the page's.
        EXPECT_EQ(screen.pixel(left + picture.width * cell, top) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(screen.pixel(left, top + picture.height * cell) & 0xFFFFFF, 0xFFFFFFu);
    }
    if (!HasFailure()) {
        fs::remove_all(dir);
    }
}

const PageKind kPages[] = {
    // The page for today, at the page's top left, in both browsers.
    {"today_plain", "--plain", 0, 0, 1},
    {"today_runs", "--no-merge", 0, 0, 1},
    {"today_merged", "", 0, 0, 1},
    {"today_cells", "--cell 3", 0, 0, 3},
    {"today_merged_cells", "--cell 2", 0, 0, 2},
    {"firefox_today_plain", "--plain", 0, 0, 1, Renderer::Firefox},
    {"firefox_today_runs", "--no-merge", 0, 0, 1, Renderer::Firefox},
    {"firefox_today_merged", "", 0, 0, 1, Renderer::Firefox},
    {"firefox_today_merged_cells", "--cell 3", 0, 0, 3, Renderer::Firefox},
    // The table for an e-mail alone in a file, as browsers show a document without a doctype:
    // inside the body's margin.
    {"email", "--email", kBodyMargin, kBodyMargin, 1},
    {"firefox_email", "--email", kBodyMargin, kBodyMargin, 1, Renderer::Firefox},
    // The window's page inside the body's margin; the run-length page below its top row of
    // one-pixel cells, which gives every column its width.
    {"classic_plain", "--pixel-exact --plain", kBodyMargin, kBodyMargin, 1},
    {"classic_runs", "--pixel-exact", kBodyMargin, kBodyMargin + 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Pages, Browser, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quiltor
