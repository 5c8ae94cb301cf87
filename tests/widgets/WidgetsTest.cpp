// The controls and dialogs that stand in for the old platform's: the error handler, file
// dialog filters, the design scale, status panels, the image control and the picture preview.
#include "platform/Error.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TempDirTest.h"
#include "tests/widgets/ScriptedDialogs.h"
#include "widgets/ErrorHandler.h"
#include "widgets/FileDialogs.h"
#include "widgets/FormLayout.h"
#include "widgets/ImageControl.h"
#include "widgets/PicturePreview.h"
#include "widgets/StatusPanels.h"

#include <QTest>
#include <gtest/gtest.h>
#include <new>

namespace quiltor {
namespace {

// Each failure is thrown inside RunGuarded, which has to catch it, show one box through the
// scripted dialogs and return normally, so that the loop reaches the next case.
TEST(ErrorHandler, ShowsEveryFailureInTheApplicationsBoxAndGoesOn) {
    struct Case {
        std::function<void()> failure;
        std::string shown;
    };
    // The cases fix when a full stop is added: the last character decides, and those that sort
    // above '.' in ASCII get one. So "x.bmp", "12", ":" and "?" gain a stop, while ")", "!", ","
    // and a space stay as they are. An empty message stays empty.
    const Case cases[] = {
        {[] { throw Error("Cannot open file x.bmp"); }, "Cannot open file x.bmp."},
        {[] { throw Error("Unknown picture file extension (.GIF)"); },
         "Unknown picture file extension (.GIF)"},
        {[] { throw Error("Done."); }, "Done."},
        {[] { throw Error("Stop!"); }, "Stop!"},
        {[] { throw Error("a,"); }, "a,"},
        {[] { throw Error("trailing "); }, "trailing "},
        {[] { throw Error("Ready?"); }, "Ready?."},
        {[] { throw Error("Code: 12"); }, "Code: 12."},
        {[] { throw Error("Code:"); }, "Code:."},
        {[] { throw Error(""); }, ""},
        // Not ours: they must not end the program either.
        {[] { throw std::bad_alloc(); }, "Win32 Error.  Code: 12.\nCannot allocate memory."},
        {[] { throw std::runtime_error("odd"); }, "odd."},
        {[] { throw 42; }, "An unexpected failure occurred."},
    };
    test::ScriptedDialogs dialogs;
    for (const Case& c : cases) {
        bool after = false;
        RunGuarded([&] {
            c.failure();
            // Reached only if the failure did not leave the callable; the guard ends the action at
            // the throw and does not resume it.
            after = true;
        });
        EXPECT_FALSE(after);
        const auto box = dialogs.TakeError();
        EXPECT_EQ(box.text.toStdString(), c.shown);
        EXPECT_EQ(box.caption, "Quiltor");
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
    }
    // One box for each case in total, so a failure that showed a second box would be noticed here.
    EXPECT_EQ(dialogs.shown, static_cast<int>(std::size(cases)));
}

// The filter is read as description and pattern in turn, split at the bars. Semicolons between
// patterns become the spaces Qt expects, and a description without a pattern gives no filter.
// "*.*" must become "*", as Qt would otherwise match only names with a dot in them.
TEST(NameFilters, KeepTheDescriptionsAndReadStarDotStarAsEveryFile) {
    const std::pair<std::string, QStringList> cases[] = {
        {"Bitmaps (*.bmp)|*.bmp|All Files (*.*)|*.*",
         {"Bitmaps (*.bmp) (*.bmp)", "All Files (*.*) (*)"}},
        {"HTML Files (*.htm, *.html)|*.htm;*.html|Text file (*.txt)|*.txt",
         {"HTML Files (*.htm, *.html) (*.htm *.html)", "Text file (*.txt) (*.txt)"}},
        {"Pictures|*.bmp; *.ico", {"Pictures (*.bmp *.ico)"}},
        {"", {}},
        {"Lonely description", {}},
    };
    for (const auto& [filter, qt] : cases) {
        SCOPED_TRACE(filter);
        EXPECT_EQ(NameFilters(filter), qt);
    }
}

TEST(DesignScale, ScalesByTheTextHeightOverThirteen) {
    EXPECT_EQ(DesignScale(13)(105), 105);
    // 105 * 16 / 13 is 129.2. In the rectangle below, 10 gives 12.3 and the width 41 gives 50.5
    // (50.46), so position and size are each scaled by themselves and lose their fraction.
    EXPECT_EQ(DesignScale(16)(105), 129);
    EXPECT_EQ(DesignScale(16)(QRect(10, 0, 41, 13)), QRect(12, 0, 50, 16));
    // The test screen has 96 pixels per inch, the screen the windows were designed for.
    EXPECT_EQ(DesignScale()(200), 200);
}

TEST(StatusPanels, CountersShowTheirLastNumbers) {
    StatusPanels bar;
    bar.resize(300, 19);
    bar.show();
    bar.SetPanelText(0, "0");
    for (int n = 1; n <= 100000; ++n) {
        bar.SetCounter(0, n);
    }
    // The last number must be readable before ShowCounters is called, whether or not the panel has
    // been painted with it.
    EXPECT_EQ(bar.PanelText(0), "100000");
    bar.ShowCounters();
    EXPECT_EQ(bar.PanelText(0), "100000");
    // Text set after a number replaces it for good: the 7 must not come back when ShowCounters
    // runs below.
    bar.SetCounter(1, 7);
    bar.SetPanelText(1, "text");
    EXPECT_EQ(bar.PanelText(1), "text");
    bar.ShowCounters();
    EXPECT_EQ(bar.PanelText(1), "text");
}

class PictureWidgets : public test::TempDirTest {
protected:
    // A 3 x 2 picture: red, green, blue over white, black, grey.
    std::string ThreeByTwo() {
        // Bitmap rows run from the bottom up and pixels are stored blue, green, red, so white,
        // black and grey come first and red is 00 00 FF. Each row's 9 bytes are padded to 12,
        // which makes 24 in all; the length is given because the text holds zero bytes.
        return Write("p.bmp",
                     test::BmpBuilder{.width = 3,
                                      .height = 2,
                                      .pixels = std::string("\xFF\xFF\xFF\0\0\0\x80\x80\x80"
                                                            "\0\0\0"
                                                            "\0\0\xFF\0\xFF\0\xFF\0\0"
                                                            "\0\0\0",
                                                            24)}
                         .Build());
    }
};

TEST_F(PictureWidgets, TheImageControlPaintsThePictureFromItsTopLeftCorner) {
    ImageControl control;
    control.LoadFromFile(ThreeByTwo());
    control.SetSize(3, 2);
    EXPECT_EQ(control.size(), QSize(3, 2));
    const QImage all = control.grab().toImage();
    const QRgb expected[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                                 {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(128, 128, 128)}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(all.pixel(x, y), expected[y][x]) << x << "," << y;
        }
    }
    // A part alone is converted alone.
    const QImage part = control.GetPicture().DisplayPart(QRect(1, 1, 5, 5));
    // The 5 x 5 request starting at (1, 1) is cut to what the picture has there: columns 1 and 2
    // of row 1.
    ASSERT_EQ(part.size(), QSize(2, 1));
    EXPECT_EQ(part.pixel(0, 0), expected[1][1]);
    EXPECT_EQ(part.pixel(1, 0), expected[1][2]);

    // A refused picture leaves the one shown; a size beyond any widget's is kept as it is.
    EXPECT_THROW(control.LoadFromFile(Write("x.jp2", "")), Error);
    EXPECT_EQ(control.GetPicture().Width(), 3);
    control.SetSize(1 << 28, 1);
    // The control keeps its own width apart from the widget's, which Qt limits to QWIDGETSIZE_MAX.
    EXPECT_EQ(control.Width(), 1 << 28);
    EXPECT_EQ(control.width(), QWIDGETSIZE_MAX);
}

TEST_F(PictureWidgets, ThumbnailsFitTheirBoxAndNeverGrow) {
    const Picture picture = LoadPicture(QUILTOR_SUITE_DIR "/g/rgb24.bmp");
    // The picture is 127 x 64, so a width of 64 gives a height of 64 * 64 / 127, or 32.
    EXPECT_EQ(picture.Thumbnail(QSize(64, 64)).size(), QSize(64, 32));
    EXPECT_EQ(picture.Thumbnail(QSize(500, 500)).size(), QSize(127, 64));
    const Picture small = LoadPicture(ThreeByTwo());
    const QImage thumbnail = small.Thumbnail(QSize(2, 2));
    ASSERT_EQ(thumbnail.size(), QSize(2, 1));
    // Pure red shows that pixels are picked, not averaged: averaging would mix in the white below.
    EXPECT_EQ(thumbnail.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_TRUE(Picture().Thumbnail(QSize(10, 10)).isNull());
}

TEST_F(PictureWidgets, ThePreviewShowsPicturesAndTheirSizeAndNothingElse) {
    PicturePreview preview;
    const std::string suite = QUILTOR_SUITE_DIR "/";
    preview.ShowFile(QString::fromStdString(suite + "g/rgb24.bmp"));
    QTRY_COMPARE(preview.SizeText(), QString("127 x 64"));

    preview.ShowFile(QString::fromStdString(Write("not.bmp", "not a picture")));
    // Wait for the answer first, since a preview still waiting could also show no picture.
    QTRY_VERIFY(preview.Answered());
    EXPECT_FALSE(preview.ShowsPicture());

    // Only the newest request counts: once it is answered, nothing older shows any more.
    preview.ShowFile(QString::fromStdString(suite + "g/rgb24.bmp"));
    preview.ShowFile(QString::fromStdString(ThreeByTwo()));
    QTRY_VERIFY(preview.Answered());
    EXPECT_EQ(preview.SizeText(), QString("3 x 2"));
    // Lets any late answer to the older request arrive, which must not bring back 127 x 64.
    QApplication::processEvents();
    EXPECT_EQ(preview.SizeText(), QString("3 x 2"));
}

} // namespace
} // namespace quiltor
