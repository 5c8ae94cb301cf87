// The page for today, as quiltor-convert writes it by default: its exact text for small
// pictures (runs, rectangles, rows that take their height from the row, larger cells), the
// table alone, the title, the options that choose the window's page instead, and valid HTML.
#include "tests/support/BmpBuilder.h"
#include "tests/support/ConverterTest.h"

#include <gtest/gtest.h>
#include <random>

namespace quiltor {
namespace {

using Today = test::ConverterTest;
using Rows = std::vector<std::vector<std::uint32_t>>; // 0xRRGGBB, top row first

constexpr std::uint32_t A = 0xFF0000;
constexpr std::uint32_t B = 0x00FF00;
constexpr std::uint32_t C = 0x0000FF;
constexpr std::uint32_t D = 0x102030;

std::string Document(const std::string& title, const std::string& table) {
    return "<!DOCTYPE html>\n<meta charset=utf-8>\n<title>" + title +
           "</title>\n<body style=margin:0>\n" + table;
}

TEST_F(Today, TablesOfSmallPicturesAreExact) {
    struct Case {
        const char* name;
        Rows pixels;
        std::vector<std::string> options;
        std::string rows; // the lines after the table's first two
    };
    const Case cases[] = {
        {"rectangle",
         {{A, A, B}, {A, A, C}},
         {},
         "<tr><td colspan=2 rowspan=2 bgcolor=#ff0000><td height=1 bgcolor=#00ff00>\n"
         "<tr><td height=1 bgcolor=#0000ff>\n"},
        // A row whose one run matches the row above keeps a cell of its own.
        {"one-run-rows",
         {{A, A}, {A, A}},
         {},
         "<tr><td colspan=2 height=1 bgcolor=#ff0000>\n"
         "<tr><td colspan=2 height=1 bgcolor=#ff0000>\n"},
        // A row whose cells all reach further down takes its height from the row.
        {"tall-cells",
         {{A, B}, {C, B}, {C, D}},
         {},
         "<tr><td height=1 bgcolor=#ff0000><td rowspan=2 bgcolor=#00ff00>\n"
         "<tr style=height:1px><td rowspan=2 bgcolor=#0000ff>\n"
         "<tr><td height=1 bgcolor=#102030>\n"},
        {"runs",
         {{A, A, B}, {A, A, C}},
         {"--no-merge"},
         "<tr><td colspan=2 height=1 bgcolor=#ff0000><td bgcolor=#00ff00>\n"
         "<tr><td colspan=2 height=1 bgcolor=#ff0000><td bgcolor=#0000ff>\n"},
        {"plain", {{A, A}}, {"--plain"}, "<tr><td height=1 bgcolor=#ff0000><td bgcolor=#ff0000>\n"},
        {"cells",
         {{A, B}},
         {"--cell", "3"},
         "<tr><td height=3 bgcolor=#ff0000><td bgcolor=#00ff00>\n"},
    };
    for (const auto& [name, pixels, options, rows] : cases) {
        SCOPED_TRACE(name);
        const std::string picture =
            Write(std::string(name) + ".bmp", test::BmpBuilder::Rows24(pixels));
        const std::string page = (dir_ / (std::string(name) + ".html")).string();
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"-o", page, picture});
        ASSERT_EQ(Run(arguments), 0) << Errors();
        const std::string cell = options.size() == 2 ? options[1] : "1";
        EXPECT_EQ(Read(page), Document(std::string(name) + ".bmp",
                                       "<table border=0 cellpadding=0 cellspacing=0>\n<col span=" +
                                           std::to_string(pixels[0].size()) + " width=" + cell +
                                           ">\n" + rows + "</table>\n"));
    }
}

TEST_F(Today, FragmentTitleAndTheWindowsPage) {
    const std::string picture = Write("a&b<c>.bmp", test::BmpBuilder::Rows24({{A}}));
    const std::string table = "<table border=0 cellpadding=0 cellspacing=0>\n<col span=1 "
                              "width=1>\n<tr><td height=1 bgcolor=#ff0000>\n</table>\n";
    const std::string page = (dir_ / "page.html").string();
    ASSERT_EQ(Run({"--fragment", "-o", page, picture}), 0);
    EXPECT_EQ(Read(page), table);
    // The title escapes what HTML gives a meaning, and is UTF-8 whatever the name's bytes.
    ASSERT_EQ(Run({"-o", page, picture}), 0);
    EXPECT_EQ(Read(page), Document("a&amp;b&lt;c>.bmp", table));
    ASSERT_EQ(Run({"--name", "caf\xE9.bmp", "-o", page, picture}), 0);
    EXPECT_EQ(Read(page), Document("caf\xC3\xA9.bmp", table));
    // The window's settings make the window's page.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--classic"},
                                                    {"--fill", "x"},
                                                    {"--browser", "2"},
                                                    {"--top-row", "t"},
                                                    {"--pixel-exact"}}) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"-o", page, picture});
        ASSERT_EQ(Run(arguments), 0);
        EXPECT_EQ(Read(page).substr(0, 8), "<HTML>\r\n") << options[0];
    }
}

TEST_F(Today, OptionsOfBothPagesDoNotMix) {
    for (const auto& arguments :
         {std::vector<const char*>{"quiltor-convert", "--classic", "--fragment", "p.bmp"},
          {"quiltor-convert", "--pixel-exact", "--cell", "2", "p.bmp"},
          {"quiltor-convert", "--fill", "x", "--no-merge", "p.bmp"},
          {"quiltor-convert", "--cell", "0", "p.bmp"},
          {"quiltor-convert", "--cell", "65", "p.bmp"},
          {"quiltor-convert", "--cell", "2x", "p.bmp"},
          {"quiltor-convert", "--fragment=yes", "p.bmp"}}) {
        EXPECT_EQ(cli::ParseArguments(arguments).action, cli::Command::Action::Usage)
            << arguments[1] << " " << arguments[2];
    }
}

TEST_F(Today, APageOfManyCellsIsNotedOnATerminal) {
    // 400 x 300 pixels of no two neighbours alike: 120,000 cells.
    Rows checks(300, std::vector<std::uint32_t>(400));
    for (std::size_t y = 0; y < checks.size(); ++y) {
        for (std::size_t x = 0; x < checks[y].size(); ++x) {
            checks[y][x] = (x + y) % 2 == 0 ? A : B;
        }
    }
    const std::string picture = Write("checks.bmp", test::BmpBuilder::Rows24(checks));
    cli::Options options;
    options.output = "/dev/null";
    options.pictures = {picture};
    for (const bool terminal : {false, true}) {
        ASSERT_EQ(cli::Convert(options, err_, terminal), 0);
    }
    const std::string note =
        picture + ": note: 120000 cells, which a browser takes seconds to show\n";
    const std::string errors = Errors();
    EXPECT_NE(errors.find(note), std::string::npos) << errors;
    EXPECT_EQ(errors.find(note), errors.rfind(note)); // once: not when no terminal reads it
}

TEST_F(Today, PagesAreValidHtml) {
    std::mt19937 random(3);
    Rows noise(23, std::vector<std::uint32_t>(31));
    for (auto& row : noise) {
        for (auto& pixel : row) {
            pixel = random() % 3 == 0 ? 0xFFFFFF : random() & 0xFFFFFF;
        }
    }
    const std::string picture = Write("noise.bmp", test::BmpBuilder::Rows24(noise));
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--no-merge"}, {"--plain"}, {"--cell", "4"}}) {
        const std::string page = (dir_ / "noise.html").string();
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"-o", page, picture});
        ASSERT_EQ(Run(arguments), 0);
        const auto [report, status] = test::Shell("tidy -e -q '" + page + "' 2>&1");
        EXPECT_EQ(report, "");
        EXPECT_EQ(status, 0);
    }
}

} // namespace
} // namespace quiltor
