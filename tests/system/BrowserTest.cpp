// Pages made by quiltor-convert, rendered by the three engines people read pages and mail with:
// headless Chromium and Firefox, and WebKit (Safari, Apple Mail) through WebKitGTK. The
// screenshot shows the picture pixel for pixel, for every kind of the page for today (a cell per
// pixel, runs, rectangles, larger cells, the table between two paragraphs of a message, an
// e-mail's, resampled and with fewer colours) at the page's top left, and for the window's page
// with --pixel-exact inside the body's margin.
#include "tests/support/BmpBuilder.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/TodayLayout.h"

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

// Flat art whose columns mostly have no cell beginning in them: WebKit squeezed such pictures.
TestPicture Circle() {
    TestPicture p{"circle", 64, 48, {}};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int dx = 2 * x - 63;
            const int dy = 2 * y - 47;
            p.rgb.push_back(dx * dx + dy * dy < 40 * 40 ? 0xDC1414 : 0xFFFFFF);
        }
    }
    return p;
}

TestPicture OnePixel() {
    return {"one", 1, 1, {0x0AC81E}};
}

TestPicture OddWidth() {
    TestPicture p{"odd", 7, 5, {}};
    for (int i = 0; i < p.width * p.height; ++i) {
        p.rgb.push_back(i % 3 == 0 ? 0x000000 : static_cast<std::uint32_t>(0x10 * i) << 8 | 0x80);
    }
    return p;
}

enum class Renderer { Chromium, Firefox, WebKit };

// What the page is shown in: the converter's file alone, or a message whose text stands above
// and below the table, as a mail program shows a pasted table (20 pixels of text above it, the
// body's margin around).
enum class Around { Nothing, Message };
constexpr int kMessageTop = kBodyMargin + 20;

// A kind of page: the converter's options, where the picture starts on the screen, how many
// screen pixels a picture pixel's side takes, and the browser that shows it. A shaped page
// (resampled, fewer colours) shows the picture its cells paint instead of the file's.
struct PageKind {
    const char* name;
    const char* options;
    int left;
    int top;
    int cell;
    Renderer renderer = Renderer::Chromium;
    Around around = Around::Nothing;
    bool shaped = false;
};

// The table alone in a message between two paragraphs.
void PutInMessage(const fs::path& page) {
    std::ifstream in(page, std::ios::binary);
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::ofstream(page, std::ios::binary)
        << "<body><p style=\"margin:0;height:20px;overflow:hidden\">Here is our logo:</p>\n"
        << table << "<p>Regards</p>\n";
}

// The picture a shaped page's cells paint: its size from the page, its colours from its cells.
TestPicture Painted(const fs::path& page, const std::string& name) {
    std::ifstream in(page, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TestPicture p{name, 0, 0, {}};
    const auto span = text.find("<col span=");
    p.width = span == std::string::npos ? 0 : std::atoi(text.c_str() + span + 10);
    const auto cell = text.find(" width=", span);
    const int cellSize = cell == std::string::npos ? 1 : std::atoi(text.c_str() + cell + 7);
    for (auto at = text.find("<tr"); at != std::string::npos; at = text.find("<tr", at + 1)) {
        p.height += text.compare(text.find('>', at) + 1, 4, "<td>") != 0 ? 1 : 0;
    }
    std::vector<Colour> painted;
    const test::TodayLayout layout =
        test::CheckTodayLayout(text, p.width, p.height, cellSize, nullptr, &painted);
    EXPECT_EQ(layout.error, "") << page;
    for (const Colour colour : painted) {
        p.rgb.push_back((colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF));
    }
    return p;
}

// The command that has the browser take a screenshot of the page, with a home and a profile of
// its own in dir: both browsers keep settings and caches there whatever profile they are given.
std::string RenderCommand(Renderer renderer, const fs::path& dir, const std::string& name,
                          const fs::path& page, const fs::path& shot) {
    const std::string environment = "HOME='" + dir.string() + "' XDG_CONFIG_HOME='" +
                                    (dir / "config").string() + "' XDG_CACHE_HOME='" +
                                    (dir / "cache").string() + "' timeout 120 ";
    const std::string log = " >'" + (dir / "browser.log").string() + "' 2>&1";
    const fs::path profile = dir / ("profile-" + name);
    if (renderer == Renderer::WebKit) {
        return environment + "/usr/bin/python3 '" + QUILTOR_WEBKIT_SHOT + "' 'file://" +
               page.string() + "' '" + shot.string() + "' 500 400" + log;
    }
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
    for (const char* browser : {QUILTOR_CHROMIUM, QUILTOR_FIREFOX, QUILTOR_WEBKIT_SHOT}) {
        ASSERT_TRUE(fs::exists(browser)) << "the browser test needs " << browser;
    }

    for (const TestPicture& file :
         {Noise(), FlatShape(), Circle(), OddWidth(), OneRow(), OneColumn(), OnePixel()}) {
        SCOPED_TRACE(file.name);
        const fs::path bmp = dir / (file.name + ".bmp");
        std::ofstream(bmp, std::ios::binary) << file.Bmp();
        const fs::path page = dir / (file.name + ".html");
        const fs::path shot = dir / (file.name + ".png");
        const std::string convert = std::string("'") + QUILTOR_CONVERT + "' " + kind.options +
                                    " -o '" + page.string() + "' '" + bmp.string() + "'";
        ASSERT_EQ(std::system(convert.c_str()), 0) << convert;
        const TestPicture picture = kind.shaped ? Painted(page, file.name) : file;
        if (kind.around == Around::Message) {
            PutInMessage(page);
        }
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

using enum Renderer;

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
    // The page for today in WebKit, every kind.
    {"webkit_today_plain", "--plain", 0, 0, 1, WebKit},
    {"webkit_today_runs", "--no-merge", 0, 0, 1, WebKit},
    {"webkit_today_merged", "", 0, 0, 1, WebKit},
    {"webkit_today_cells", "--cell 3", 0, 0, 3, WebKit},
    {"webkit_today_runs_cells", "--no-merge --cell 2", 0, 0, 2, WebKit},
    {"webkit_email", "--email", kBodyMargin, kBodyMargin, 1, WebKit},
    // The table pasted between two paragraphs of a message, in all three.
    {"message", "--fragment", kBodyMargin, kMessageTop, 1, Chromium, Around::Message},
    {"firefox_message", "--fragment", kBodyMargin, kMessageTop, 1, Firefox, Around::Message},
    {"webkit_message", "--fragment", kBodyMargin, kMessageTop, 1, WebKit, Around::Message},
    // Resampled and with fewer colours: the picture the cells paint, in all three.
    {"resampled", "--height 30", 0, 0, 1, Chromium, Around::Nothing, true},
    {"firefox_resampled", "--height 30", 0, 0, 1, Firefox, Around::Nothing, true},
    {"webkit_resampled", "--height 30", 0, 0, 1, WebKit, Around::Nothing, true},
    {"webkit_colours", "--colors 4 --cell 2", 0, 0, 2, WebKit, Around::Nothing, true},
    {"colours", "--colors 4 --cell 2", 0, 0, 2, Chromium, Around::Nothing, true},
};

INSTANTIATE_TEST_SUITE_P(Pages, Browser, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quiltor
