// The page for today, as quiltor-convert writes it by default: its exact text for small
// pictures (runs, rectangles, rows that take their height from the row, larger cells), the
// table alone, the title, the options that choose the window's page instead, resampling, fewer
// colours, pages fitted to a number of bytes, and valid HTML.
#include "tests/support/BmpBuilder.h"
#include "tests/support/ConverterTest.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <tuple>

namespace quiltor {
namespace {

using Today = test::ConverterTest;
using Rows = std::vector<std::vector<std::uint32_t>>; // 0xRRGGBB, top row first

constexpr std::uint32_t A = 0xFF0000;
constexpr std::uint32_t B = 0x00FF00;
constexpr std::uint32_t C = 0x0000FF;
constexpr std::uint32_t D = 0x102030;

std::string Document(const std::string& title, const std::string& table) {
    return "<!DOCTYPE html>\n<meta charset=utf-8>\n<meta name=color-scheme content=\"light "
           "only\">\n<title>" +
           title + "</title>\n<body style=margin:0>\n" + table;
}

// The table's first line, one image named label to assistive technology.
std::string TableLine(const std::string& label) {
    return "<table border=0 cellpadding=0 cellspacing=0 role=img aria-label=\"" + label + "\">\n";
}

TEST_F(Today, TablesOfSmallPicturesAreExact) {
    struct Case {
        const char* name;
        Rows pixels;
        std::vector<std::string> options;
        std::string rows; // the lines after the table's first two
    };
    // Where no cell begins in a column, a last row of empty cells begins one: WebKit gives such
    // a column no width.
    const Case cases[] = {
        {"rectangle",
         {{A, A, B}, {A, A, C}},
         {},
         "<tr><td colspan=2 rowspan=2 bgcolor=#ff0000><td height=1 bgcolor=#00ff00>\n"
         "<tr><td height=1 bgcolor=#0000ff>\n"
         "<tr><td><td>\n"},
        // A row whose one run matches the row above keeps a cell of its own.
        {"one-run-rows",
         {{A, A}, {A, A}},
         {},
         "<tr><td colspan=2 height=1 bgcolor=#ff0000>\n"
         "<tr><td colspan=2 height=1 bgcolor=#ff0000>\n"
         "<tr><td><td>\n"},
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
         "<tr><td colspan=2 height=1 bgcolor=#ff0000><td bgcolor=#0000ff>\n"
         "<tr><td><td>\n"},
        // Up to the last column without a cell of its own.
        {"column-row",
         {{A, A, B, C, D, A, B, B, C}},
         {},
         "<tr><td colspan=2 height=1 bgcolor=#ff0000><td bgcolor=#00ff00><td bgcolor=#0000ff>"
         "<td bgcolor=#102030><td bgcolor=#ff0000><td colspan=2 bgcolor=#00ff00>"
         "<td bgcolor=#0000ff>\n"
         "<tr><td><td><td><td><td><td><td><td>\n"},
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
                                       TableLine(std::string(name) + ".bmp") +
                                           "<col span=" + std::to_string(pixels[0].size()) +
                                           " width=" + cell + ">\n" + rows + "</table>\n"));
    }
}

TEST_F(Today, FragmentTitleAndTheWindowsPage) {
    const std::string picture = Write("a&b<c>.bmp", test::BmpBuilder::Rows24({{A}}));
    const auto table = [](const std::string& role) {
        return "<table border=0 cellpadding=0 cellspacing=0 " + role +
               ">\n<col span=1 width=1>\n<tr><td height=1 bgcolor=#ff0000>\n</table>\n";
    };
    const std::string named = "role=img aria-label=\"a&amp;b&lt;c>.bmp\"";
    const std::string page = (dir_ / "page.html").string();
    ASSERT_EQ(Run({"--fragment", "-o", page, picture}), 0);
    EXPECT_EQ(Read(page), table(named));
    // The title and the picture's name escape what HTML gives a meaning, and are UTF-8 whatever
    // the name's bytes.
    ASSERT_EQ(Run({"-o", page, picture}), 0);
    EXPECT_EQ(Read(page), Document("a&amp;b&lt;c>.bmp", table(named)));
    ASSERT_EQ(Run({"--name", "caf\xE9.bmp", "-o", page, picture}), 0);
    EXPECT_EQ(Read(page),
              Document("caf\xC3\xA9.bmp", table("role=img aria-label=\"caf\xC3\xA9.bmp\"")));
    // What screen readers call the picture; an empty text makes it decoration.
    const std::pair<const char*, std::string> alts[] = {
        {"A red circle", "role=img aria-label=\"A red circle\""},
        {"say \"hi\" & <go>", "role=img aria-label=\"say &quot;hi&quot; &amp; &lt;go>\""},
        {"", "role=presentation"},
    };
    for (const auto& [alt, role] : alts) {
        ASSERT_EQ(Run({"--fragment", "--alt", alt, "-o", page, picture}), 0);
        EXPECT_EQ(Read(page), table(role)) << alt;
    }
    // The window's settings make the window's page, each as it sets it.
    ASSERT_EQ(Run({"--classic", "-o", page, picture}), 0);
    const std::string classic = Read(page);
    ASSERT_EQ(classic.rfind("<HTML>\r\n", 0), 0u);
    const std::string cell = "  <TD BGCOLOR=\"#FF0000\"></TD>\r\n";
    const std::string tableLine = "CELLSPACING=0 WIDTH=1>\r\n";
    ASSERT_NE(classic.find(tableLine + " <TR>\r\n" + cell), std::string::npos) << classic;
    const std::string onePixel = "<div style=\"width:1px;height:1px\"></div>";
    const auto replaced = [&classic](const std::string& what, const std::string& with) {
        std::string page = classic;
        return page.replace(page.find(what), what.size(), with);
    };
    const std::pair<std::vector<std::string>, std::string> windowPages[] = {
        // Neither the browser "IE 4.0" nor a top-row text alone adds a top row.
        {{"--browser", "2"}, classic},
        {{"--top-row", "t"}, classic},
        {{"--fill", "x"}, replaced(cell, "  <TD BGCOLOR=\"#FF0000\">x</TD>\r\n")},
        {{"--browser", "1", "--top-row", "t"},
         replaced(tableLine, tableLine + " <TR>\r\n  <TD>t</TD>\r\n </TR>\r\n")},
        {{"--pixel-exact"},
         replaced(tableLine + " <TR>\r\n" + cell,
                  tableLine + " <TR>\r\n  <TD>" + onePixel + "</TD>\r\n </TR>\r\n <TR>\r\n" +
                      "  <TD BGCOLOR=\"#FF0000\">" + onePixel + "</TD>\r\n")},
    };
    for (const auto& [options, expected] : windowPages) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"-o", page, picture});
        ASSERT_EQ(Run(arguments), 0);
        EXPECT_EQ(Read(page), expected) << options[0];
    }
}

TEST_F(Today, OptionsOfBothPagesDoNotMix) {
    const std::string mix =
        "--fragment, --merge, --no-merge, --cell, --width, --height, --scale, --colors, "
        "--dither, --max-bytes, --email, --alt, --eml and --subject shape the page for today; "
        "--classic, --fill, --browser, --top-row and --pixel-exact make the window's page";
    const auto number = [](const std::string& option, const std::string& range,
                           const std::string& given) {
        return option + " takes a whole number from " + range + ", not '" + given + "'";
    };
    const auto factor = [](const std::string& given) {
        return "--scale takes a factor above 0 and at most 64, such as 0.5, not '" + given + "'";
    };
    const auto bytes = [](const std::string& given) {
        return "--max-bytes takes a whole number of bytes from 1 to 1000000000000, not '" + given +
               "'";
    };
    const std::pair<std::vector<const char*>, std::string> cases[] = {
        {{"--classic", "--fragment", "p.bmp"}, mix},
        {{"--pixel-exact", "--cell", "2", "p.bmp"}, mix},
        {{"--fill", "x", "--no-merge", "p.bmp"}, mix},
        {{"--classic", "--width", "3", "p.bmp"}, mix},
        {{"--classic", "--colors", "8", "p.bmp"}, mix},
        {{"--classic", "--email", "p.bmp"}, mix},
        {{"--pixel-exact", "--max-bytes", "5000", "p.bmp"}, mix},
        {{"--classic", "--alt", "x", "p.bmp"}, mix},
        {{"--cell", "0", "p.bmp"}, number("--cell", "1 to 64", "0")},
        {{"--cell", "65", "p.bmp"}, number("--cell", "1 to 64", "65")},
        {{"--cell", "2x", "p.bmp"}, number("--cell", "1 to 64", "2x")},
        {{"--width", "0", "p.bmp"}, number("--width", "1 to 65535", "0")},
        {{"--height", "65536", "p.bmp"}, number("--height", "1 to 65535", "65536")},
        {{"--colors", "1", "p.bmp"}, number("--colors", "2 to 256", "1")},
        {{"--colors", "257", "p.bmp"}, number("--colors", "2 to 256", "257")},
        {{"--colors", "many", "p.bmp"}, number("--colors", "2 to 256", "many")},
        {{"--scale", "0", "p.bmp"}, factor("0")},
        {{"--scale", "65", "p.bmp"}, factor("65")},
        {{"--scale", "half", "p.bmp"}, factor("half")},
        {{"--max-bytes", "0", "p.bmp"}, bytes("0")},
        {{"--max-bytes", "1e5", "p.bmp"}, bytes("1e5")},
        {{"--max-bytes", "1000000000001", "p.bmp"}, bytes("1000000000001")},
        {{"--scale", "2", "--width", "3", "p.bmp"}, "--scale cannot go with --width or --height"},
        {{"--dither", "p.bmp"}, "--dither goes with --colors"},
        {{"--fragment=yes", "p.bmp"}, "--fragment takes no value"},
        {{"--email=yes", "p.bmp"}, "--email takes no value"},
        {{"--alt"}, "--alt needs a value"},
        {{"--alt", "p.bmp"}, "no picture given"},
    };
    for (const auto& [options, message] : cases) {
        std::vector<const char*> arguments{"quiltor-convert"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const cli::Command command = cli::ParseArguments(arguments);
        std::string given;
        for (const char* option : options) {
            given += std::string(option) + " ";
        }
        EXPECT_EQ(command.action, cli::Command::Action::Usage) << given;
        EXPECT_EQ(command.error, message) << given;
    }
}

// The colours of a plain page's cells, in order.
std::vector<std::uint32_t> CellColours(const std::string& page) {
    std::vector<std::uint32_t> colours;
    for (std::size_t at = 0; (at = page.find("bgcolor=#", at)) != std::string::npos; at += 9) {
        colours.push_back(
            static_cast<std::uint32_t>(std::stoul(page.substr(at + 9, 6), nullptr, 16)));
    }
    return colours;
}

// Waves of colour across a picture, smooth as a photo is; each channel out of phase.
Rows Waves(std::size_t width, std::size_t height, double alongX, double alongY) {
    Rows waves(height, std::vector<std::uint32_t>(width));
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const auto level = [&](double phase) {
                return static_cast<std::uint32_t>(
                    127.5 + 127.5 * std::sin(x * alongX + y * alongY + phase));
            };
            waves[y][x] = level(0) << 16 | level(2) << 8 | level(4);
        }
    }
    return waves;
}

TEST_F(Today, ResampledAsPillowsLanczosResamples) {
    // A smooth picture of 160 x 120, as a photo is, reduced 8 times.
    const Rows smooth = Waves(160, 120, 0.07, 0.05);
    const std::string picture = Write("smooth.bmp", test::BmpBuilder::Rows24(smooth));
    const std::string page = (dir_ / "smooth.html").string();
    ASSERT_EQ(Run({"--scale", "0.125", "--plain", "-o", page, picture}), 0) << Errors();
    const std::vector<std::uint32_t> ours = CellColours(Read(page));
    const auto [reference, status] =
        test::Shell("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                    "sys.stdout.buffer.write(Image.open('" +
                    picture + "').convert('RGB').resize((20, 15), Image.LANCZOS).tobytes())\"");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ours.size(), 20u * 15u);
    ASSERT_EQ(reference.size(), ours.size() * 3);
    double difference = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            const int theirs =
                static_cast<unsigned char>(reference[i * 3 + static_cast<std::size_t>(c)]);
            difference += std::abs(static_cast<int>(ours[i] >> (16 - 8 * c) & 0xFF) - theirs);
        }
    }
    EXPECT_LE(difference / (ours.size() * 3), 1.0);

    // One side given keeps the aspect; both give both.
    for (const auto& [options, columns, rows] :
         {std::tuple{std::vector<std::string>{"--width", "40"}, 40, 30},
          {{"--height", "12"}, 16, 12},
          {{"--width", "7", "--height", "90"}, 7, 90},
          {{"--scale", "1.5"}, 240, 180}}) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--plain", "-o", page, picture});
        ASSERT_EQ(Run(arguments), 0) << Errors();
        const std::string text = Read(page);
        EXPECT_NE(text.find("<col span=" + std::to_string(columns) + " "), std::string::npos);
        EXPECT_EQ(CellColours(text).size(), static_cast<std::size_t>(columns * rows)) << options[0];
    }
}

TEST_F(Today, LargeReductionsAreResampledInStages) {
    // libswscale reads outside its buffers when one pass reduces a side about 32 times or more.
    for (const auto& [width, height, newWidth, newHeight] : {std::tuple{1000, 100, 30, 100},
                                                             {100, 1000, 100, 17},
                                                             {4000, 2, 1, 1},
                                                             {700, 700, 9, 3}}) {
        const std::string picture =
            Write("flat.bmp", test::BmpBuilder::Rows24(Rows(
                                  static_cast<std::size_t>(height),
                                  std::vector<std::uint32_t>(static_cast<std::size_t>(width), D))));
        const std::string page = (dir_ / "flat.html").string();
        ASSERT_EQ(Run({"--width", std::to_string(newWidth), "--height", std::to_string(newHeight),
                       "--plain", "-o", page, picture}),
                  0)
            << Errors();
        const std::vector<std::uint32_t> colours = CellColours(Read(page));
        EXPECT_EQ(colours.size(), static_cast<std::size_t>(newWidth * newHeight)) << width;
        EXPECT_EQ(std::set<std::uint32_t>(colours.begin(), colours.end()),
                  std::set<std::uint32_t>{D})
            << width;
    }
}

TEST_F(Today, EnlargingPastTheResamplersLimitIsRefusedBeforeAnyWork) {
    const std::string dot = Write("dot.bmp", test::BmpBuilder::Rows24({{A}}));
    const std::string page = (dir_ / "dot.html").string();
    EXPECT_EQ(Run({"--width", "6898", "--height", "1", "-o", page, dot}), 0) << Errors();
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--width", "6899", "--height", "1"}, "1 x 1 to 6899 x 1"},
        {{"--width", "1", "--height", "6899"}, "1 x 1 to 1 x 6899"},
        {{"--width", "16384"}, "1 x 1 to 16384 x 16384"},
    };
    for (const auto& [options, sizes] : refused) {
        ResetErrors();
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"-o", page, dot});
        EXPECT_EQ(Run(arguments), 1);
        EXPECT_EQ(Errors(), dot + ": Cannot resample the picture (" + sizes +
                                ": a side grows at most 6898 times)\n");
    }
}

// What the converter told of a page fitted to a budget: width, height, colours and bytes.
std::array<long, 4> Fitted(const std::string& errors) {
    std::array<long, 4> told{};
    const std::size_t line = errors.rfind(": ", errors.rfind(" pixels, "));
    EXPECT_EQ(std::sscanf(errors.c_str() + line, ": %ld x %ld pixels, %ld colours, %ld bytes",
                          &told[0], &told[1], &told[2], &told[3]),
              4)
        << errors;
    return told;
}

TEST_F(Today, APageFitsTheBytesAsked) {
    // Smooth waves of 200 x 150, whose pages shrink as the picture does.
    const Rows waves = Waves(200, 150, 0.3, 0.2);
    const std::string picture = Write("waves.bmp", test::BmpBuilder::Rows24(waves));
    const std::string page = (dir_ / "waves.html").string();
    ASSERT_EQ(Run({"--max-bytes", "20000", "-o", page, picture}), 0) << Errors();
    const auto [width, height, colours, bytes] = Fitted(Errors());
    const std::string fitted = Read(page);
    EXPECT_EQ(static_cast<long>(fitted.size()), bytes);
    EXPECT_LE(bytes, 20000);
    EXPECT_EQ(height, std::lround(width * 0.75));
    // It is the page of the picture resampled to that size, and one pixel wider is too large.
    const std::string other = (dir_ / "other.html").string();
    ASSERT_EQ(Run({"--width", std::to_string(width), "-o", other, picture}), 0);
    EXPECT_EQ(Read(other), fitted);
    ASSERT_EQ(Run({"--width", std::to_string(width + 1), "-o", other, picture}), 0);
    EXPECT_GT(Read(other).size(), 20000u);

    // --email: the table alone in 92,160 bytes, leaving room for the message around it; with
    // --colors, no more colours than asked.
    ASSERT_EQ(Run({"--email", "-o", page, picture}), 0);
    EXPECT_EQ(Read(page).rfind("<table ", 0), 0u);
    EXPECT_LE(Read(page).size(), 92160u);
    EXPECT_GT(Read(page).size(), 80000u);
    ASSERT_EQ(Run({"--email", "--colors", "4", "-o", page, picture}), 0);
    EXPECT_LE(Fitted(Errors())[2], 4);
    EXPECT_GT(Fitted(Errors())[0], width);

    // A page that fits as it is stays as it is.
    const std::string flat = Write("flat.bmp", test::BmpBuilder::Rows24({{A, A, B}, {A, C, C}}));
    ASSERT_EQ(Run({"-o", other, flat}), 0);
    ASSERT_EQ(Run({"--max-bytes", "1000", "-o", page, flat}), 0);
    EXPECT_EQ(Read(page), Read(other));
    EXPECT_EQ(Fitted(Errors()),
              (std::array<long, 4>{3, 2, 3, static_cast<long>(Read(page).size())}));

    // When not even a page 16 pixels on its longer side fits, nothing is written; the count
    // stops at the budget.
    std::filesystem::remove(page);
    ResetErrors();
    EXPECT_EQ(Run({"--max-bytes", "300", "-o", page, picture}), 1);
    EXPECT_EQ(Errors(), picture + ": its page does not fit in 300 bytes: even at 16 x 12 pixels "
                                  "it takes more than 300 bytes.\n");
    EXPECT_FALSE(std::filesystem::exists(page));
    ResetErrors();
    EXPECT_EQ(Run({"--max-bytes", "1", "-o", page, picture}), 1);
    EXPECT_EQ(Errors(), picture + ": its page does not fit in 1 byte: even at 16 x 12 pixels it "
                                  "takes more than 1 byte.\n");
    ResetErrors();

    // A tall picture is tried as small as a wide one: a stripe of 64 x 2000 fits 8 pixels wide.
    Rows tall(2000, std::vector<std::uint32_t>(64));
    for (std::size_t y = 0; y < tall.size(); ++y) {
        for (std::size_t x = 0; x < 64; ++x) {
            tall[y][x] = (x / 8 + y / 50) % 2 == 0 ? A : static_cast<std::uint32_t>(y * 97 % 256);
        }
    }
    const std::string stripe = Write("stripe.bmp", test::BmpBuilder::Rows24(tall));
    ASSERT_EQ(Run({"--email", "-o", page, stripe}), 0) << Errors();
    const auto [tallWidth, tallHeight, tallColours, tallBytes] = Fitted(Errors());
    EXPECT_LE(tallBytes, 92160);
    EXPECT_EQ(tallHeight, std::lround(tallWidth * 2000 / 64.0));
    // One colour, told as one.
    ResetErrors();
    const std::string red = Write("red.bmp", test::BmpBuilder::Rows24({{A}}));
    ASSERT_EQ(Run({"--email", "-o", page, red}), 0);
    EXPECT_NE(Errors().find(": 1 x 1 pixels, 1 colour, "), std::string::npos) << Errors();
}

TEST_F(Today, ColoursBroughtDownWithoutDitheringUnlessAsked) {
    // A grey ramp: four bands of grey without dithering, speckles between them with it.
    Rows many(40, std::vector<std::uint32_t>(60));
    for (std::size_t y = 0; y < many.size(); ++y) {
        for (std::size_t x = 0; x < many[y].size(); ++x) {
            many[y][x] = static_cast<std::uint32_t>(x * 255 / 59) * 0x010101;
        }
    }
    const std::string picture = Write("many.bmp", test::BmpBuilder::Rows24(many));
    const std::string page = (dir_ / "many.html").string();
    std::size_t cells[2] = {};
    for (const bool dither : {false, true}) {
        std::vector<std::string> arguments = {"--colors", "4", "-o", page, picture};
        if (dither) {
            arguments.insert(arguments.begin(), "--dither");
        }
        ASSERT_EQ(Run(arguments), 0) << Errors();
        const std::vector<std::uint32_t> colours = CellColours(Read(page));
        EXPECT_LE(std::set<std::uint32_t>(colours.begin(), colours.end()).size(), 4u);
        cells[dither] = colours.size();
    }
    // Without dithering the bands are at most four runs a row; dithering breaks them up.
    EXPECT_LE(cells[0], 4u * 40u);
    EXPECT_GT(cells[1], cells[0]);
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
    const std::string note =
        picture + ": note: 120000 cells, which a browser takes seconds to show\n";
    // Each run told on a stream of its own: on a terminal the note comes, elsewhere not.
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "no terminal");
        ResetErrors();
        ASSERT_EQ(cli::Convert(options, err_, terminal), 0);
        const std::string errors = Errors();
        EXPECT_EQ(errors.find(note) != std::string::npos, terminal) << errors;
    }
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
