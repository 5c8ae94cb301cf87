/*
 * Runs the converter inside the test process on files in a temporary directory and compares exit
 * status, messages and written bytes. The fixture passes its own stream to Convert through Run,
 * and Errors reads that stream back. The ConverterArguments tests touch no files and call the
 * parser and the path helper directly.
 */
#include "cli/Converter.h"

#include "conversion/Site.h"
#include "tests/BmpBuilder.h"
#include "tests/TempDirTest.h"

#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace quiltor::cli {
namespace {

namespace fs = std::filesystem;

// Keeps the converter's messages in an anonymous temporary file, which the system removes when
// TearDown closes it.
class Converter : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        err_ = std::tmpfile();
    }
    void TearDown() override {
        std::fclose(err_);
        TempDirTest::TearDown();
    }

    // Returns everything written since SetUp, not just what is new since the last call. Reading
    // leaves the position at the end, so later messages are added after the earlier ones.
    std::string Errors() {
        std::fflush(err_);
        std::rewind(err_);
        std::string text;
        char chunk[256];
        while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, err_)) {
            text.append(chunk, n);
        }
        return text;
    }
    // Parses and converts as the program would, returning Convert's status. The argv pointers lead
    // into the strings of arguments, so that vector must not change once they are taken.
    int Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "quiltor-convert");
        std::vector<const char*> argv;
        for (const auto& a : arguments) {
            argv.push_back(a.c_str());
        }
        const Command command = ParseArguments(argv);
        // ASSERT_EQ cannot be used in a function that returns a value, so Convert runs even when
        // this check fails.
        EXPECT_EQ(command.action, Command::Action::Convert) << command.error;
        return Convert(command.options, err_, false);
    }

    std::FILE* err_ = nullptr;
};

// A 3 x 1 bitmap: red, red, blue.
std::string RedRedBlue() {
    // Pixels are stored blue, green, red, and the 9 bytes of the row are padded to 12, a multiple
    // of four. The explicit length is needed because the data contains zero bytes.
    return test::BmpBuilder{.width = 3, .pixels = std::string("\0\0\xFF\0\0\xFF\xFF\0\0\0\0\0", 12)}
        .Build();
}

// The whole expected document around the given table rows. Rows come without line ends, which are
// added here as CR LF; width is the picture's width in pixels, as text.
std::string Document(const std::string& name, const std::vector<std::string>& rows,
                     const std::string& width) {
    std::string text =
        "<HTML>\r\n\r\n<HEAD>\r\n  <TITLE> Conversion of " + name +
        " to HTML table</TITLE>\r\n"
        "  <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
        "charset=windows-1252\">\r\n"
        "  <META NAME=\"Generator\" CONTENT=\"Norvane Quiltor Converter\">\r\n"
        "</HEAD>\r\n\r\n<BODY>\r\n<TABLE BORDER=0 CELLPADDING=0 CELLSPACING=0 WIDTH=" +
        width + ">\r\n";
    for (const auto& row : rows) {
        text += row + "\r\n";
    }
    return text + "</TABLE>\r\n<FONT FACE=\"Arial\" SIZE=\"1\">This table is created by Quiltor " +
           "<A HREF=\"" + std::string(conversion::kSiteUrl) +
           "\">go to the creaters site.</a></FONT>\r\n</BODY>\r\n</HTML>\r\n";
}

// The two red pixels share one cell that spans two columns, while the single blue one needs no
// span. The output keeps the picture's base name and replaces the extension.
TEST_F(Converter, WritesTheDocumentBesideThePictureByteForByte) {
    const std::string picture = Write("Logo.BMP", RedRedBlue());
    EXPECT_EQ(Run({picture}), 0);
    EXPECT_EQ(Read((dir_ / "Logo.html").string()),
              Document("Logo.BMP",
                       {" <TR>", "  <TD WIDTH=\"2\" COLSPAN=\"2\" BGCOLOR=\"#FF0000\"></TD>",
                        "  <TD BGCOLOR=\"#0000FF\"></TD>", " </TR>"},
                       "3"));
    EXPECT_EQ(Errors(), "");
}

TEST_F(Converter, SettingsAndEightBitText) {
    // A name and a fill text that windows-1252 holds only in part.
    const std::string picture = Write("caf\xC3\xA9 \xE4\xB8\xAD.bmp", RedRedBlue());
    const std::string out = (dir_ / "out.htm").string();
    // Covers both ways to give a value, "--browser=1" and "--fill" followed by its text. In the
    // result each pixel has its own cell, equal neighbours included, below a top row with one "x"
    // cell per column. The title shows both outcomes for text: U+00E9 becomes the byte E9, and
    // U+4E2D, which the code page lacks, becomes &#20013;.
    EXPECT_EQ(Run({"--plain", "--fill", "\xC2\xB7&nbsp;", "--browser=1", "--top-row", "x", "-o",
                   out, picture}),
              0);
    EXPECT_EQ(Read(out), Document("caf\xE9 &#20013;.bmp",
                                  {" <TR>", "  <TD>x</TD>", "  <TD>x</TD>", "  <TD>x</TD>",
                                   " </TR>", " <TR>", "  <TD BGCOLOR=\"#FF0000\">\xB7&nbsp;</TD>",
                                   "  <TD BGCOLOR=\"#FF0000\">\xB7&nbsp;</TD>",
                                   "  <TD BGCOLOR=\"#0000FF\">\xB7&nbsp;</TD>", " </TR>"},
                                  "3"));
}

TEST_F(Converter, FailuresAreReportedAndLeaveNoPartialFile) {
    const std::string good = Write("good.bmp", RedRedBlue());
    QImage icon(4, 4, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    const std::string iconPath = (dir_ / "icon.ico").string();
    // Asserted, since the checks below mean nothing without the icon file.
    ASSERT_TRUE(icon.save(QString::fromStdString(iconPath), "ICO"));
    const std::string missing = (dir_ / "missing.bmp").string();

    // The good picture comes last, so its document shows that the run goes on after two failures,
    // while the status still tells of them.
    EXPECT_EQ(Run({missing, iconPath, good}), 1);
    EXPECT_EQ(Errors(), missing + ": Cannot open file " + missing + ".\n" + iconPath +
                            ": Can only modify an image if it contains a bitmap.\n");
    // The icon's document stopped at its first pixel: nothing of it is left, not even a
    // temporary file; the good picture was still converted.
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"good.bmp", "good.html", "icon.ico"}));

    // An existing document survives a failed conversion into it.
    const std::string kept = Write("kept.html", "earlier document");
    EXPECT_EQ(Run({"-o", kept, iconPath}), 1);
    EXPECT_EQ(Read(kept), "earlier document");
    EXPECT_EQ(Run({"-o", (dir_ / "no-such-dir" / "x.html").string(), good}), 1);
    // Searched for rather than compared, because Errors also returns the messages of the earlier
    // runs in this test.
    EXPECT_NE(Errors().find("Cannot create file " + (dir_ / "no-such-dir" / "x.html").string()),
              std::string::npos);
}

TEST(ConverterArguments, UsageErrorsAndDefaults) {
    const auto parse = [](std::vector<const char*> argv) {
        argv.insert(argv.begin(), "quiltor-convert");
        return ParseArguments(argv);
    };
    const Command defaults = parse({"a.bmp"});
    EXPECT_EQ(defaults.action, Command::Action::Convert);
    EXPECT_FALSE(defaults.options.plain);
    EXPECT_EQ(defaults.options.fill, "");
    EXPECT_EQ(defaults.options.browser, 0);
    EXPECT_EQ(defaults.options.topRow, "__");
    EXPECT_EQ(defaults.options.output, std::nullopt);

    // Help is chosen even when a picture is named as well.
    EXPECT_EQ(parse({"--help", "a.bmp"}).action, Command::Action::Help);
    EXPECT_EQ(parse({"--version"}).action, Command::Action::Version);
    // After "--" an argument that looks like an option is taken as a picture.
    EXPECT_EQ(parse({"--", "--plain"}).options.pictures, std::vector<std::string>{"--plain"});
    // In order: nothing at all, no picture, a browser value that is refused, a missing value, one
    // output for two pictures, an unknown option, and a missing value at the end.
    const std::vector<std::vector<const char*>> wrong = {
        {},
        {"--plain"},
        {"--browser", "3", "a.bmp"},
        {"--browser"},
        {"-o", "x", "a.bmp", "b.bmp"},
        {"--colour", "a.bmp"},
        {"a.bmp", "--fill"},
    };
    for (const auto& argv : wrong) {
        EXPECT_EQ(parse(argv).action, Command::Action::Usage) << argv.size();
    }
}

// The extension is replaced whatever its case, and the directory part is kept.
TEST(ConverterArguments, DefaultOutputLiesBesideThePicture) {
    EXPECT_EQ(DefaultOutputPath("/pics/photo.BMP"), "/pics/photo.html");
    EXPECT_EQ(DefaultOutputPath("photo.bmp"), "photo.html");
    EXPECT_EQ(DefaultOutputPath("my.pics/scan"), "my.pics/html");
}

} // namespace
} // namespace quiltor::cli
