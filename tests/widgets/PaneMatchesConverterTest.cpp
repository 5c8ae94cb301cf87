// The headless converter writes exactly the bytes that the window's target holds after a writer
// filled an empty pane with the same settings: the window's page and the page for today.
#include "cli/Converter.h"
#include "conversion/TableWriters.h"
#include "document/TextPane.h"
#include "tests/support/TempDirTest.h"
#include "ui/WindowTableTarget.h"
#include "ui/WindowTodayTarget.h"
#include "widgets/ImageControl.h"
#include "widgets/StatusPanels.h"

#include <QAction>
#include <QLineEdit>

namespace quiltor {
namespace {

// Makes the same page twice and compares the files byte for byte. First a writer fills a TextPane
// through the window's own target, and the pane's lines are saved; then cli::Convert gets the same
// picture with options filled to match, and writes a file of its own. Most settings are written
// out once for each side, so a value changed on one side must be changed on the other. The
// fixture's temporary folder holds both files.
class PaneMatchesConverter : public test::TempDirTest {};

TEST_F(PaneMatchesConverter, SameBytesForTheSameSettings) {
    const std::string suite = QUILTOR_SUITE_DIR "/g/";
    struct Case {
        std::string picture;
        bool plain;
        std::string fill;
        int browser;
    };
    const std::string named = (dir_ / "caf\xC3\xA9 \xE4\xB8\xAD.bmp").string();
    std::filesystem::copy_file(suite + "rgb24.bmp", named);
    // Between them the cases cover both table writers, browser indices 0 and 1, an empty fill, an
    // entity and a raw UTF-8 character, and a picture whose name is not ASCII.
    const Case cases[] = {
        {suite + "pal8.bmp", false, "", 0},
        {suite + "pal4rle.bmp", true, "&nbsp;", 1},
        {named, false, "\xC2\xB7", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        // The window's own target, over controls of its kinds.
        document::TextPane pane;
        pane.EnterTableMode();
        ImageControl image;
        image.LoadFromFile(c.picture);
        image.SetSize(image.GetPicture().Width(), image.GetPicture().Height());
        StatusPanels panels;
        QAction save(nullptr);
        // Must be the same text as options.topRow below, which holds it as UTF-8 bytes where the
        // window has a QString.
        const QLineEdit topRow(QString::fromUtf8("t\xC3\xA9te"));
        ui::WindowTableTarget target(image, pane, panels, save, topRow);
        const conversion::ConversionSettings settings{
            .SourceFile = c.picture, .FillChars = c.fill, .BrowserIndex = c.browser};
        if (c.plain) {
            conversion::MakePlainTable(target, settings);
        } else {
            conversion::MakeCompressedTable(target, settings);
        }
        EXPECT_TRUE(save.isEnabled());
        pane.Flush();
        const std::string saved = (dir_ / "saved.html").string();
        pane.Lines().SaveToFile(saved);

        cli::Options options;
        options.classic = true;
        options.plain = c.plain;
        options.fill = c.fill;
        options.browser = c.browser;
        options.topRow = "t\xC3\xA9te";
        options.output = (dir_ / "converted.html").string();
        options.pictures = {c.picture};
        // Both file names are used again in each round, so a failed conversion has to end the test
        // here: otherwise the comparison could read the converted page of the round before.
        ASSERT_EQ(cli::Convert(options, stderr, false), 0);
        EXPECT_EQ(Read(*options.output), Read(saved));
        // Two empty pages would be equal too; the size shows that a page was really written.
        EXPECT_GT(Read(saved).size(), 1000u);
    }
}

TEST_F(PaneMatchesConverter, SameBytesForThePageForToday) {
    // A name beyond ASCII goes into the title as UTF-8 in both.
    const std::string named = (dir_ / "caf\xC3\xA9 \xE4\xB8\xAD.bmp").string();
    std::filesystem::copy_file(QUILTOR_SUITE_DIR "/g/rgb24.bmp", named);
    for (const bool fragment : {false, true}) {
        SCOPED_TRACE(fragment);
        document::TextPane pane;
        pane.EnterTableMode();
        pane.StartPage(document::TextPane::Page::Today);
        ImageControl image;
        image.LoadFromFile(named);
        StatusPanels panels;
        QAction save(nullptr);
        ui::WindowTodayTarget target(image, pane, panels, save);
        const conversion::TodaySettings page{.name = named, .fragment = fragment, .cell = 2};
        // One shaping serves both sides, passed to the writer here and to the converter through
        // options.shaping; the picture's name, the fragment flag and the cell size are given to
        // each side separately.
        const conversion::PageShaping shaping{.width = 50, .colours = 16};
        conversion::WriteShapedTodayPage(target, page, shaping);
        EXPECT_TRUE(save.isEnabled());
        const std::string saved = (dir_ / "saved.html").string();
        pane.Lines().SaveToFile(saved);

        cli::Options options;
        options.fragment = fragment;
        options.cell = 2;
        options.shaping = shaping;
        options.output = (dir_ / "converted.html").string();
        options.pictures = {named};
        ASSERT_EQ(cli::Convert(options, stderr, false), 0);
        EXPECT_EQ(Read(*options.output), Read(saved));
        EXPECT_GT(Read(saved).size(), 1000u);
    }
}

} // namespace
} // namespace quiltor
