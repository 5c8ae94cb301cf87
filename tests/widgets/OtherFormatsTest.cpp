// PNG, JPEG, GIF and WebP pictures in the window: opened, dropped and previewed through the
// converter's readers, transparent pixels over white.
#include "tests/support/PictureEncoders.h"
#include "tests/widgets/ProgramTest.h"
#include "ui/CommandLine.h"
#include "widgets/ImageControl.h"
#include "widgets/Picture.h"
#include "widgets/PicturePreview.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QTest>
#include <QUrl>

namespace quiltor {
namespace {

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A picture of 3 x 2 pixels in each format: red, blue and a transparent pixel (white) in the top
// row, and the same below; JPEG, without transparency, of flat grey.
struct FormatCase {
    const char* name;
    std::string bytes;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB, empty: not compared (lossy)
};

std::vector<FormatCase> FormatCases() {
    test::PngPicture png{.width = 3, .height = 2, .colourType = PNG_COLOR_TYPE_RGB_ALPHA};
    png.samples = {255, 0, 0, 255, 0, 0, 255, 255, 9, 9, 9, 0,
                   255, 0, 0, 255, 0, 0, 255, 255, 9, 9, 9, 0};
    test::GifPicture gif{.width = 3,
                         .height = 2,
                         .indices = {0, 1, 2, 0, 1, 2},
                         .palette = {kRed, kBlue, 0x00FF00, 0},
                         .transparent = 2};
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 255, 9, 9, 9, 0,
                                            255, 0, 0, 255, 0, 0, 255, 255, 9, 9, 9, 0};
    const std::vector<std::uint32_t> expected = {kRed, kBlue, kWhite, kRed, kBlue, kWhite};
    return {{"p.png", png.Encode(), expected},
            {"p.GIF", gif.Encode(), expected},
            {"p.webp", test::EncodeWebpLossless(3, 2, rgba), expected},
            {"p.jpeg",
             test::EncodeJpeg(3, 2, JCS_GRAYSCALE, 1, std::vector<std::uint8_t>(6, 128), 90, false),
             {}}};
}

std::vector<std::uint32_t> Pixels(const Picture& picture) {
    std::vector<Colour> row(static_cast<std::size_t>(picture.Width()));
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < picture.Height(); ++y) {
        picture.ReadRow(y, row);
        for (const Colour c : row) {
            pixels.push_back((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
        }
    }
    return pixels;
}

// A picture in each format of a size of its own, so that a preview left from the picture before
// cannot pass for the next: its name, its bytes and the size the preview must show.
struct PreviewCase {
    const char* name;
    std::string bytes;
    const char* size;
};

std::vector<PreviewCase> PreviewCases() {
    test::PngPicture png{.width = 4, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY};
    png.samples.assign(4, 200);
    test::GifPicture gif{.width = 5, .height = 2, .palette = {kRed, kBlue}};
    gif.indices.assign(10, 1);
    return {
        {"p.png", png.Encode(), "4 x 1"},
        {"p.GIF", gif.Encode(), "5 x 2"},
        {"p.webp", test::EncodeWebpLossless(6, 3, std::vector<std::uint8_t>(6 * 3 * 4, 90)),
         "6 x 3"},
        {"p.jpeg",
         test::EncodeJpeg(7, 4, JCS_GRAYSCALE, 1, std::vector<std::uint8_t>(28, 128), 90, false),
         "7 x 4"}};
}

// The preview loads on a thread of its own and answers through an event.
void WaitForAnswer(const PicturePreview& preview) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.Answered(); }, 60000))
        << "the preview did not answer in a minute";
}

// Each picture's name typed into the open dialog, then a name of no file.
void PreviewTypedNames(QFileDialog& files, const QString& folder,
                       const std::vector<PreviewCase>& cases) {
    files.setDirectory(folder);
    // The preview has no meta-object of its own, so findChild cannot tell it from any widget.
    PicturePreview* preview = nullptr;
    for (QWidget* child : files.findChildren<QWidget*>()) {
        preview = preview != nullptr ? preview : dynamic_cast<PicturePreview*>(child);
    }
    auto* name = files.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(name, nullptr);
    for (const auto& [file, bytes, size] : cases) {
        SCOPED_TRACE(file);
        name->setText(QString::fromUtf8(file));
        WaitForAnswer(*preview);
        EXPECT_TRUE(preview->ShowsPicture());
        EXPECT_EQ(preview->SizeText(), size);
    }
    name->setText(QStringLiteral("no-such-file.png"));
    WaitForAnswer(*preview);
    EXPECT_FALSE(preview->ShowsPicture());
}

using OtherFormats = test::ProgramTest;

TEST_F(OtherFormats, OpenAndDropTakeEveryFormat) {
    Start();
    for (const auto& [name, bytes, pixels] : FormatCases()) {
        SCOPED_TRACE(name);
        const std::string path = Write(name, bytes);
        Open(path);
        EXPECT_EQ(Main().Settings().SourceFile, path);
        EXPECT_EQ(Panel(2), "3");
        EXPECT_EQ(Panel(3), "2");
        EXPECT_TRUE(Main().CreateTable1->isEnabled());
        if (!pixels.empty()) {
            EXPECT_EQ(Pixels(Main().ImgInput->GetPicture()), pixels);
        }
        Main().MHTML->Clear();
        CreateTable();
        EXPECT_NE(PaneText().find("BGCOLOR"), std::string::npos);

        Open(Suite("rgb24.bmp"));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Main().SBImage->viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Main().SBImage->viewport(), &drop);
        EXPECT_EQ(Panel(2), "3");
        EXPECT_EQ(Main().Settings().SourceFile, path);
    }
    // A file named as one of these formats is read as what its first bytes show, as the
    // converter reads it; the bitmaps' and icons' names keep their own rule.
    const std::string png = FormatCases()[0].bytes;
    Open(Write("photo.jpg", png));
    EXPECT_EQ(Panel(2), "3");
    Open(Suite("pal8.bmp"));
    Open(Write("photo.gif", png));
    EXPECT_EQ(Panel(2), "3");
    EXPECT_EQ(Refused([&] { Open(Write("photo.bmp.jp2", png)); }),
              "Unknown picture file extension (.jp2)");
    EXPECT_EQ(Refused([&] { Open(Write("photo.bmp", png)); }), "Bitmap image is not valid.");
    // A damaged file names its format's reason; the picture before it stays.
    const std::string cut = Write("cut.png", FormatCases()[0].bytes.substr(0, 40));
    EXPECT_EQ(Refused([&] { Open(cut); }).rfind("PNG image is not valid", 0), 0u);
    EXPECT_EQ(Panel(2), "3");
}

TEST_F(OtherFormats, ThePreviewShowsEveryFormatAndATypedName) {
    Start();
    const std::vector<PreviewCase> cases = PreviewCases();
    for (const auto& [name, bytes, size] : cases) {
        Write(name, bytes);
    }
    Dialogs().Then([&](QDialog& dialog) {
        PreviewTypedNames(static_cast<QFileDialog&>(dialog), QString::fromStdString(dir_.string()),
                          cases);
        return static_cast<int>(QDialog::Rejected);
    });
    Main().Open1->trigger();
}

TEST(WindowCommandLine, APictureHelpVersionOrAUsageError) {
    using Action = ui::WindowCommand::Action;
    const auto parse = [](std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), "quiltor");
        return ui::ParseWindowArguments(arguments);
    };
    EXPECT_EQ(parse({}).action, Action::Run);
    EXPECT_FALSE(parse({}).picture);
    EXPECT_EQ(parse({"p.png"}).picture, "p.png");
    EXPECT_EQ(parse({"--", "-p.png"}).picture, "-p.png");
    EXPECT_EQ(parse({"--help", "p.png"}).action, Action::Help);
    EXPECT_EQ(parse({"-h"}).action, Action::Help);
    EXPECT_EQ(parse({"--version"}).action, Action::Version);
    EXPECT_EQ(parse({"--fill=x"}).error, "unknown option '--fill=x'");
    EXPECT_EQ(parse({"a.png", "b.png"}).error, "one picture at a time");
    EXPECT_EQ(ui::WindowVersionText().rfind("quiltor 1.", 0), 0u);
}

TEST_F(OtherFormats, APictureNamedAtStartOpens) {
    Start();
    const std::string picture = Write("start.webp", FormatCases()[2].bytes);
    Main().OpenAtStart(picture);
    EXPECT_EQ(Main().Settings().SourceFile, picture);
    EXPECT_EQ(Panel(2), "3");
    // The about document stays until a table is made.
    EXPECT_TRUE(Main().MHTML->ReadOnly());
    EXPECT_EQ(Refused([&] { Main().OpenAtStart(Write("start.jp2", "II*")); }),
              "Unknown picture file extension (.jp2)");
}

} // namespace
} // namespace quiltor
