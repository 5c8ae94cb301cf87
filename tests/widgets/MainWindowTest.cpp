// The main window on Qt's offscreen platform: its start states and every command of its menu,
// each with its failure path, the user's answers given through scripted dialogs.
#include "cli/Converter.h"
#include "conversion/Site.h"
#include "document/AboutView.h"
#include "document/FileInfo.h"
#include "document/FindBar.h"
#include "platform/Messages.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/Icons.h"
#include "tests/widgets/ProgramTest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace quiltor {
namespace {

using test::BmpBuilder;
namespace fs = std::filesystem;

// The menu as a user reads it: captions, separators, shortcuts, greyed and checked items.
std::vector<std::string> MenuTree(const QMenuBar& bar) {
    // Captions of the bar stand at the margin and their items two spaces in, so one flat list
    // still shows the nesting. It goes one level deep, and every top entry must own a menu, since
    // menu() is used unchecked.
    std::vector<std::string> tree;
    for (const QAction* top : bar.actions()) {
        tree.push_back(top->text().toStdString());
        for (const QAction* item : top->menu()->actions()) {
            std::string line = "  " + (item->isSeparator() ? "-" : item->text().toStdString());
            if (!item->shortcut().isEmpty()) {
                line += " [" + item->shortcut().toString().toStdString() + "]";
            }
            line += item->isEnabled() ? "" : " (greyed)";
            // A mark is added just where it tells something: an enabled, uncheckable item without
            // a shortcut is its bare caption, while a checkable one carries its state either way,
            // as in "  &Compress (checked)".
            line += item->isCheckable() ? (item->isChecked() ? " (checked)" : " (unchecked)") : "";
            tree.push_back(line);
        }
    }
    return tree;
}

class MainWindow : public test::ProgramTest {
protected:
    // Lines are compared whole, so the two leading spaces of a cell count, and a cell with a
    // COLSPAN does not match one without.
    std::size_t Count(const std::string& line) {
        const auto lines = PaneLines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

TEST_F(MainWindow, StartsWithTheAboutDocumentAndEverythingInItsPlace) {
    Start();
    ui::TMainForm& main = Main();
    EXPECT_EQ(Dialogs().shown, 0);
    EXPECT_EQ(main.windowTitle(), "Quiltor Converter V1.1");
    EXPECT_EQ(main.frameGeometry().size(), QSize(544, 375));
    EXPECT_EQ(main.frameGeometry().center(), main.screen()->availableGeometry().center());

    EXPECT_EQ(MenuTree(*main.MainMenu1),
              (std::vector<std::string>{
                  "&File", "  &Open BMP ... [Ctrl+O]", "  &Save HTML ... [Ctrl+S] (greyed)",
                  "  Save as &E-mail ... (greyed)", "  -", "  &Close", "&Go!",
                  "  &Create Table [F5] (greyed)", "  Show in &Browser [F9] (greyed)", "  -",
                  "  C&lear HTML-code", "&Options", "  &Browser and Field values ...",
                  "  &Compress (checked)", "  &Page for today's browsers ...", "&Info",
                  "  &File info", "  -", "  &About"}));
    // The captions above cannot tell one separator from another or show which member stands behind
    // an item; comparing the pointers ties each named action to its place in its menu.
    EXPECT_EQ(main.File1->actions(),
              (QList<QAction*>{main.Open1, main.Save1, main.SaveAsEmail1, main.N1, main.Close1}));
    EXPECT_EQ(main.Go1->actions(), (QList<QAction*>{main.CreateTable1, main.ShowInBrowser1, main.N3,
                                                    main.ClearHTMLcode1}));
    EXPECT_EQ(main.Edit1->actions(),
              (QList<QAction*>{main.Formfield1, main.Compress1, main.PageForToday1}));
    EXPECT_EQ(main.Info1->actions(), (QList<QAction*>{main.Fileinfo1, main.N2, main.About1}));

    for (int panel = 0; panel < 4; ++panel) {
        EXPECT_EQ(Panel(panel), "0");
    }
    EXPECT_EQ(Panel(4), "");
    EXPECT_EQ(main.StatusBar->height(), 19);
    EXPECT_EQ(main.SBImage->width(), 200);
    EXPECT_EQ(main.SBImage->geometry().left(), 0);
    EXPECT_EQ(main.Splitter1->handleWidth(), 5);
    EXPECT_EQ(main.Splitter1->handle(1)->cursor().shape(), Qt::SplitHCursor);
    // The picture's pane of 200 pixels and the splitter's handle of 5 put the page's pane at 205.
    EXPECT_EQ(main.MHTML->geometry().left(), 205);
    // QRect::right() is left + width - 1, so a pane that reaches the window's edge ends at the
    // width less one.
    EXPECT_EQ(main.MHTML->geometry().right(), main.centralWidget()->width() - 1);
    // With no picture open the image still measures 105 x 105, the dimensions File info also
    // reports before the first Open.
    EXPECT_EQ(main.ImgInput->Width(), 105);
    EXPECT_EQ(main.ImgInput->size(), QSize(105, 105));
    EXPECT_EQ(main.SBImage->widget(), main.ImgInput);

    EXPECT_FALSE(main.MHTML->PlainText());
    EXPECT_TRUE(main.MHTML->ReadOnly());
    EXPECT_EQ(PaneText(), test::kAboutText);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // Keyboard focus is held by the active window, hence the wait before it is asked for.
    EXPECT_EQ(QApplication::focusWidget(), main.MHTML->RichView());

    EXPECT_EQ(main.Settings().SourceFile, "");
    EXPECT_EQ(main.Settings().FillChars, "");
    EXPECT_EQ(main.Settings().BrowserIndex, 0);
    EXPECT_FALSE(Options().isVisible());
}

TEST_F(MainWindow, StartsWithAnEmptyPaneWhenTheAboutDocumentIsMissing) {
    // The failure is told in a message but does not end the start: the window must still come up,
    // empty and in about mode.
    EXPECT_EQ(Refused([&] { Start(false); }), "Cannot open file quiltor.rtf.");
    EXPECT_TRUE(Main().isVisible());
    EXPECT_TRUE(Main().MHTML->IsEmpty());
    EXPECT_FALSE(Main().MHTML->PlainText());
    EXPECT_TRUE(Main().MHTML->ReadOnly());
}

// Started from a folder without it, the window reads its about document where the program lies:
// beside it (a build), else in the data folder an installed program's share/quiltor is.
TEST_F(MainWindow, FindsTheAboutDocumentWhereTheProgramIsInstalled) {
    // The tree copies an installation, with the program's folder given to Start as usr/bin. The
    // first run finds the document under share alone. The second adds one in bin while share keeps
    // its own, so the text read shows which place wins.
    const fs::path prefix = dir_ / "usr";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "quiltor");
    Write("usr/share/quiltor/quiltor.rtf", R"({\rtf1\ansi Installed.\par})");
    Start(false, (prefix / "bin").string());
    EXPECT_EQ(PaneText(), "Installed.");
    EndProgram();
    Write("usr/bin/quiltor.rtf", R"({\rtf1\ansi Beside the program.\par})");
    Start(false, (prefix / "bin").string());
    EXPECT_EQ(PaneText(), "Beside the program.");
    EndProgram();
    // The current folder's comes first, as it always has.
    Start(true, (prefix / "bin").string());
    EXPECT_EQ(PaneText(), test::kAboutText);
    EndProgram();
    // With the current folder's copy gone and the whole prefix removed, none of the three places
    // holds the document.
    fs::remove(dir_ / "quiltor.rtf");
    fs::remove_all(prefix);
    EXPECT_EQ(Refused([&] { Start(false, (prefix / "bin").string()); }),
              "Cannot open file quiltor.rtf.");
}

TEST_F(MainWindow, KeysReachTheViewThatShowsTheTextInEitherMode) {
    // Two hundred paragraphs are far more than the pane shows at once; a document that fitted
    // would leave the scroll bar at 0 after Page Down.
    std::string about = "{\\rtf1\\ansi ";
    for (int line = 0; line < 200; ++line) {
        about += "Line " + std::to_string(line) + "\\par ";
    }
    Write("quiltor.rtf", about + "}");
    Start(false);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_GT(Main().MHTML->RichView()->verticalScrollBar()->value(), 0);

    Open(Suite("pal8.bmp"));
    CreateTable();
    EXPECT_EQ(QApplication::focusWidget(), Main().MHTML->Editor());
    QTest::keyClicks(QApplication::focusWidget(), "typed");
    // The typed word is a line of its own after the page's last one, so the caret waits at the end
    // of the text once a table is made.
    EXPECT_EQ(PaneLines().back(), "typed");

    // The answer is scripted before the command is triggered, because trigger() returns after the
    // question has been dealt with and leaves no later chance to press a button.
    Dialogs().Press(QMessageBox::Yes);
    Main().About1->trigger();
    EXPECT_EQ(QApplication::focusWidget(), Main().MHTML->RichView());

    // Ctrl+F finds in the pane from anywhere in the window; Escape gives the keys back.
    Main().ImgInput->setFocus();
    // The key goes to the picture and not to the pane, which shows that the shortcut works across
    // the window.
    QTest::keyClick(Main().ImgInput, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Main().MHTML->Finder()->isVisible());
    QTest::keyClicks(QApplication::focusWidget(), "Line 150");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Main().MHTML->RichView()->textCursor().selectedText(), "Line 150");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(Main().MHTML->Finder()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), Main().MHTML->RichView());
}

// Tab indents the page; Ctrl+Tab and Ctrl+Shift+Tab take the focus out of the pane, to the
// picture's pane, which then scrolls a picture larger than it by the keys.
TEST_F(MainWindow, CtrlTabLeavesThePageForThePictureWhichScrollsByKeys) {
    Start();
    // At 900 x 900 the picture is larger than its pane of 200 pixels in a window 375 high, so both
    // scroll bars have room to move.
    const std::vector<std::vector<std::uint32_t>> rows(900,
                                                       std::vector<std::uint32_t>(900, 0x336699));
    Open(Write("large.bmp", test::BmpBuilder::Rows24(rows)));
    CreateTable();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    auto* editor = Main().MHTML->Editor();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    const std::size_t length = PaneText().size();
    QTest::keyClick(editor, Qt::Key_Tab);
    // Plain Tab must change the text; were it used to move the focus, the length would stay the
    // same.
    EXPECT_GT(PaneText().size(), length);
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), Main().SBImage);
    QTest::keyClick(Main().SBImage, Qt::Key_PageDown);
    QTest::keyClick(Main().SBImage, Qt::Key_Right);
    EXPECT_GT(Main().SBImage->verticalScrollBar()->value(), 0);
    EXPECT_GT(Main().SBImage->horizontalScrollBar()->value(), 0);
    Main().MHTML->Editor()->setFocus();
    // Qt reports Tab pressed with Shift as Key_Backtab, with the Shift modifier still set, so the
    // event is sent in that form.
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), Main().SBImage);
    // In the about document too.
    Dialogs().Press(QMessageBox::Yes);
    Main().About1->trigger();
    ASSERT_EQ(QApplication::focusWidget(), Main().MHTML->RichView());
    QTest::keyClick(Main().MHTML->RichView(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), Main().SBImage);
}

TEST_F(MainWindow, OpenShowsThePictureAndItsSizeAndEnablesCreateTable) {
    Start();
    const std::string path = Suite("rgb24.bmp");
    Open(path);
    EXPECT_EQ(Main().Settings().SourceFile, path);
    EXPECT_EQ(Main().ImgInput->Width(), 127);
    EXPECT_EQ(Main().ImgInput->Height(), 64);
    EXPECT_EQ(Main().ImgInput->size(), QSize(127, 64));
    EXPECT_EQ(Main().ImgInput->pos(), QPoint(0, 0));
    // Panels 2 and 3 of the status bar hold the picture's width and height.
    EXPECT_EQ(Panel(2), "127");
    EXPECT_EQ(Panel(3), "64");
    EXPECT_TRUE(Main().CreateTable1->isEnabled());

    // The dialog starts at the path chosen last; cancelling it changes nothing.
    Dialogs().Then([&](QDialog& dialog) {
        // This function runs in place of the user while the dialog is up, so it sees what the
        // dialog proposes before anything is chosen; the value it returns is the dialog's result.
        EXPECT_EQ(static_cast<QFileDialog&>(dialog).selectedFiles(),
                  QStringList{QString::fromStdString(path)});
        return static_cast<int>(QDialog::Rejected);
    });
    Main().Open1->trigger();
    EXPECT_EQ(Main().Settings().SourceFile, path);
    EXPECT_EQ(Panel(2), "127");
}

TEST_F(MainWindow, TheOpenDialogOffersBitmapsAllPicturesOrAllFiles) {
    Start();
    Dialogs().Then([](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        // The file type box looked up below is a child of Qt's own dialog; a native dialog would
        // have no such widget to find.
        EXPECT_TRUE(files.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFile);
        // Qt takes the last bracketed group of a filter as its patterns. A description that shows
        // a pattern to the user therefore needs it twice, as in "Bitmaps (*.bmp) (*.bmp)".
        EXPECT_EQ(files.nameFilters(),
                  (QStringList{"Bitmaps (*.bmp) (*.bmp)",
                               "All pictures (*.bmp *.ico *.wmf *.emf *.png *.jpg *.jpeg *.jpe "
                               "*.gif *.webp *.avif *.heic *.heif *.hif *.tif *.tiff *.jxl)",
                               "All Files (*.*) (*)"}));
        // The user reads the descriptions as they stand.
        const auto* types = files.findChild<QComboBox*>("fileTypeCombo");
        // The list leaves out the last group: the doubled filter still reads "Bitmaps (*.bmp)",
        // while the one for all pictures loses its single long group.
        EXPECT_EQ(types->itemText(0), "Bitmaps (*.bmp)");
        EXPECT_EQ(types->itemText(1), "All pictures");
        EXPECT_EQ(types->itemText(2), "All Files (*.*)");
        return static_cast<int>(QDialog::Rejected);
    });
    Main().Open1->trigger();
    EXPECT_FALSE(Main().CreateTable1->isEnabled());
}

TEST_F(MainWindow, ARefusedPictureLeavesThePreviousOneButTakesItsName) {
    Start();
    const std::string good = Suite("rgb24.bmp");
    // The message repeats the extension as the name spells it, capitals included.
    const std::string unknown = Write("photo.JP2", "II*");
    const std::string gif = Write("photo.GIF", "GIF89a");
    const std::string missing = (dir_ / "missing.bmp").string();
    // Its 64 bytes are enough to read a header from, but they do not begin with "BM", so the file
    // is refused as invalid and not as too short.
    const std::string invalid = Write("invalid.bmp", std::string(64, 'x'));
    // The signature is right, but three bytes end inside the 14-byte file header, so reading fails
    // before the contents can be judged.
    const std::string cut = Write("cut.bmp", "BM\x10");
    const std::pair<std::string, std::string> cases[] = {
        {unknown, "Unknown picture file extension (.JP2)"},
        {gif, "GIF image is not valid."},
        {missing, "Cannot open file " + missing + "."},
        {invalid, "Bitmap image is not valid."},
        {cut, "Stream read error."},
    };
    // Refused before any picture was opened, Create Table stays greyed.
    EXPECT_EQ(Refused([&] { Open(unknown); }), cases[0].second);
    EXPECT_FALSE(Main().CreateTable1->isEnabled());
    EXPECT_EQ(Main().ImgInput->Width(), 105);

    Open(good);
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        // A structured binding cannot be captured by a lambda before C++20, so path is captured
        // through a reference of the same name.
        EXPECT_EQ(Refused([&, &path = path] { Open(path); }), message);
        // The name changes even though opening failed, while the picture, its size in the panels
        // and the enabled command stay those of rgb24.bmp.
        EXPECT_EQ(Main().Settings().SourceFile, path);
        EXPECT_EQ(Main().ImgInput->size(), QSize(127, 64));
        EXPECT_EQ(Main().ImgInput->GetPicture().Width(), 127);
        EXPECT_EQ(Panel(2), "127");
        EXPECT_EQ(Panel(3), "64");
        EXPECT_TRUE(Main().CreateTable1->isEnabled());
    }
    // A table now carries the refused file's name with the earlier picture's pixels.
    CreateTable();
    const auto lines = PaneLines();
    // cut.bmp is the last of the cases, so its name is the one left for the title; the width of
    // 127 below still comes from rgb24.bmp.
    EXPECT_EQ(lines[3], "  <TITLE> Conversion of cut.bmp to HTML table</TITLE>");
    EXPECT_EQ(lines[9], "<TABLE BORDER=0 CELLPADDING=0 CELLSPACING=0 WIDTH=127>");
}

TEST_F(MainWindow, AnEmptyBitmapGivesADocumentFrameWithoutRows) {
    Start();
    // A file of no bytes at all is accepted as a picture of 0 x 0, unlike the three bytes of
    // cut.bmp, which are refused.
    Open(Write("empty.bmp", ""));
    EXPECT_EQ(Main().ImgInput->size(), QSize(0, 0));
    EXPECT_EQ(Panel(2), "0");
    EXPECT_EQ(Panel(3), "0");
    ASSERT_TRUE(Main().CreateTable1->isEnabled());
    CreateTable();
    const auto lines = PaneLines();
    // Ten lines up to and including the TABLE tag and four from </TABLE> to the end, with nothing
    // between: 10 + 4 = 14.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[9], "<TABLE BORDER=0 CELLPADDING=0 CELLSPACING=0 WIDTH=0>");
    EXPECT_EQ(lines[10], "</TABLE>");
    EXPECT_TRUE(Main().Save1->isEnabled());
}

TEST_F(MainWindow, CreateTableRightAfterStartAsksNothingAndCountsToTheEnd) {
    Start();
    // Rows A A B and A B B: the last row's runs start in columns 1 and 2.
    Open(Write("runs.bmp", BmpBuilder::Rows24(
                               {{0xFF0000, 0xFF0000, 0x00FF00}, {0xFF0000, 0x00FF00, 0x00FF00}})));
    CreateTable();
    EXPECT_EQ(Dialogs().shown, 1); // the open dialog alone
    EXPECT_TRUE(Main().MHTML->PlainText());
    EXPECT_FALSE(Main().MHTML->ReadOnly());
    const auto lines = PaneLines();
    EXPECT_EQ(lines.front(), "<HTML>");
    EXPECT_EQ(lines.back(), "</HTML>");
    EXPECT_EQ(lines[11], "  <TD WIDTH=\"2\" COLSPAN=\"2\" BGCOLOR=\"#FF0000\"></TD>");
    // Panel 0 holds the column where the last run begins, here 2 of 3, and panel 1 the row, both
    // counted from 1.
    EXPECT_EQ(Panel(0), "2");
    EXPECT_EQ(Panel(1), "2");
    EXPECT_TRUE(Main().Save1->isEnabled());
}

TEST_F(MainWindow, TheClearingQuestionEmptiesOnYesAndAppendsOnNo) {
    Start();
    Open(Suite("pal8.bmp"));
    CreateTable();
    // Later counts are measured against this one, so the test does not depend on how many lines
    // this picture takes.
    const std::size_t oneDocument = PaneLines().size();

    CreateTable(QMessageBox::No);
    ASSERT_EQ(Dialogs().boxes.size(), 1u);
    const auto& question = Dialogs().boxes[0];
    EXPECT_EQ(question.caption, "Confirm");
    EXPECT_EQ(question.text, "Clear current table?");
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    // Enter clears the table and Escape keeps it.
    EXPECT_EQ(question.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(question.escapeButton, QMessageBox::No);
    auto lines = PaneLines();
    // After No the new document follows the old one whole, so the pane holds two complete pages,
    // one ending where the next begins.
    ASSERT_EQ(lines.size(), 2 * oneDocument);
    EXPECT_EQ(lines[oneDocument - 1], "</HTML>");
    EXPECT_EQ(lines[oneDocument], "<HTML>");

    // Yes must empty the pane of both documents before the new one is written; clearing just the
    // last would leave two.
    CreateTable(QMessageBox::Yes);
    EXPECT_EQ(PaneLines().size(), oneDocument);
}

TEST_F(MainWindow, CompressChoosesTheWriterOfTheNextTable) {
    Start();
    Open(Write("runs.bmp", BmpBuilder::Rows24(
                               {{0xFF0000, 0xFF0000, 0x00FF00}, {0xFF0000, 0x00FF00, 0x00FF00}})));
    // The item starts checked, so the first trigger turns compression off and the second turns it
    // on again.
    Main().Compress1->trigger();
    EXPECT_FALSE(Main().Compress1->isChecked());
    CreateTable();
    // Without compression a row is <TR>, one cell for each of its three pixels and </TR>: 10 + 2 *
    // 5 + 4 = 24 lines.
    EXPECT_EQ(PaneLines().size(), 10u + 2 * (3 + 2) + 4);
    // A A B and A B B hold three red pixels between them, each with a cell of its own. Panel 0 now
    // ends at 3, the last column, as no run is skipped.
    EXPECT_EQ(Count("  <TD BGCOLOR=\"#FF0000\"></TD>"), 3u);
    EXPECT_EQ(Panel(0), "3");

    Main().Compress1->trigger();
    EXPECT_TRUE(Main().Compress1->isChecked());
    CreateTable(QMessageBox::Yes);
    // Each row now has two runs, so 10 + 2 * 4 + 4 = 22 lines. The green pair is found once, in
    // the second row; the first row's single green pixel has no COLSPAN.
    EXPECT_EQ(PaneLines().size(), 10u + 2 * (2 + 2) + 4);
    EXPECT_EQ(Count("  <TD WIDTH=\"2\" COLSPAN=\"2\" BGCOLOR=\"#00FF00\"></TD>"), 1u);
}

TEST_F(MainWindow, AnIconStopsTheWriterAtItsFirstPixel) {
    Start();
    QImage icon(4, 4, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    Open(Write("a.ico", test::IconFile(icon)));
    EXPECT_EQ(Main().ImgInput->size(), QSize(4, 4));
    EXPECT_TRUE(Main().CreateTable1->isEnabled());

    // Opening an icon succeeds and enables the command; the refusal comes while the table is being
    // written.
    EXPECT_EQ(Refused([&] { CreateTable(); }), "Can only modify an image if it contains a bitmap.");
    const auto lines = PaneLines();
    // What was written before the failure stays in the pane: the ten lines of the head and the
    // first <TR>, without a cell or an end.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines.back(), " <TR>");
    // Both panels already stand at row and column 1 although no cell was written, and saving such
    // a half-made page stays greyed.
    EXPECT_EQ(Panel(0), "1");
    EXPECT_EQ(Panel(1), "1");
    EXPECT_FALSE(Main().Save1->isEnabled());
}

TEST_F(MainWindow, ClearStaysEnabledUntilTheOptionsMenuOpens) {
    Start();
    Open(Suite("pal8.bmp"));
    CreateTable();
    Main().ClearHTMLcode1->trigger();
    EXPECT_TRUE(Main().MHTML->IsEmpty());
    EXPECT_TRUE(Main().MHTML->PlainText());
    // Emptying the pane does not update the item by itself; its state is brought up to date when
    // the Options menu is about to open.
    EXPECT_TRUE(Main().ClearHTMLcode1->isEnabled());

    // Emitting the signal runs what opening the menu would run, without showing a popup that a
    // test would have to close.
    emit Main().Edit1->aboutToShow();
    EXPECT_FALSE(Main().ClearHTMLcode1->isEnabled());
    QTest::keyClicks(Main().MHTML->Editor(), "typed");
    // Typing does not update the item either, so it stays greyed over a pane with text until the
    // menu opens once more.
    EXPECT_FALSE(Main().ClearHTMLcode1->isEnabled());
    emit Main().Edit1->aboutToShow();
    EXPECT_TRUE(Main().ClearHTMLcode1->isEnabled());
}

TEST_F(MainWindow, AnEmptiedPaneShowsNoScrollBars) {
    Start();
    Open(Suite("pal8.bmp"));
    CreateTable();
    QsciScintilla& editor = *Main().MHTML->Editor();
    // QTRY_VERIFY reports to QTest, which GoogleTest never hears: wait with a deadline instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.horizontalScrollBar()->isVisible(); }));
    EXPECT_TRUE(editor.verticalScrollBar()->isVisible());

    Main().ClearHTMLcode1->trigger();
    // Scroll bars may go away later than the text, so the wait lets events run until they have,
    // and gives up after its time limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor.horizontalScrollBar()->isVisible(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor.verticalScrollBar()->isVisible(); }));
}

TEST_F(MainWindow, AboutAsksBeforeItReplacesATable) {
    Start();
    Open(Suite("pal8.bmp"));
    CreateTable();
    const std::string table = PaneText();

    Dialogs().Press(QMessageBox::No);
    Main().About1->trigger();
    // The question is the one Create Table asks, but No means something else here: the command is
    // dropped and the table stays as it was and editable, where Create Table would append.
    EXPECT_EQ(Dialogs().boxes.back().text, "Clear current table?");
    EXPECT_EQ(PaneText(), table);
    EXPECT_FALSE(Main().MHTML->ReadOnly());

    Dialogs().Press(QMessageBox::Yes);
    Main().About1->trigger();
    EXPECT_EQ(PaneText(), test::kAboutText);
    EXPECT_FALSE(Main().MHTML->PlainText());
    EXPECT_TRUE(Main().MHTML->ReadOnly());

    // Shown again, the about document is read anew without a question.
    Write("quiltor.rtf", R"({\rtf1\ansi Changed.\par})");
    Main().About1->trigger();
    EXPECT_EQ(PaneText(), "Changed.");
    // The two questions counted are the ones answered above, so showing the about document again
    // added none.
    EXPECT_EQ(Dialogs().boxes.size(), 2u);

    // Emptied in about mode, the pane asks nothing either.
    Main().ClearHTMLcode1->trigger();
    fs::remove(dir_ / "quiltor.rtf");
    EXPECT_EQ(Refused([&] { Main().About1->trigger(); }), "Cannot open file quiltor.rtf.");
    // The failed reading leaves the pane empty and still in about mode, as a start without the
    // document does.
    EXPECT_TRUE(Main().MHTML->IsEmpty());
    EXPECT_FALSE(Main().MHTML->PlainText());
}

TEST_F(MainWindow, SaveWritesTheConvertersBytesUnderTheNameChosen) {
    Start();
    const std::string picture = (dir_ / "logo.BMP").string();
    fs::copy_file(Suite("pal4rle.bmp"), picture);
    Open(picture);
    // Compression is turned off here to match options.plain below; if the two differed, the bytes
    // could not agree.
    Main().Compress1->trigger();
    CreateTable();

    const std::string page = (dir_ / "page").string();
    Write("page", "an older page, replaced without a question");
    Dialogs().Then([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        // The name proposed is the picture's with its extension replaced, whatever its case:
        // logo.BMP gives logo.html.
        EXPECT_EQ(fs::path(files.selectedFiles().value(0).toStdString()).filename(), "logo.html");
        EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
        // With no default suffix, a name typed without an extension is kept, so the file written
        // is "page" and not "page.html".
        EXPECT_EQ(files.defaultSuffix(), "");
        EXPECT_TRUE(files.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(files.nameFilters(),
                  (QStringList{"HTML Files (*.htm, *.html) (*.htm *.html)",
                               "Text file (*.txt) (*.txt)", "All files (*.*) (*)"}));
        files.selectFile(QString::fromStdString(page));
        return static_cast<int>(QDialog::Accepted);
    });
    Main().Save1->trigger();

    cli::Options options;
    // The window writes the classic page, so the converter has to be told to make the same one
    // before their bytes can be compared.
    options.classic = true;
    options.plain = true;
    options.output = (dir_ / "converted.html").string();
    options.pictures = {picture};
    ASSERT_EQ(cli::Convert(options, stderr, false), 0);
    EXPECT_EQ(Read(page), Read(*options.output));

    // Cancelled, nothing is written.
    fs::remove(page);
    // The file was removed first, so its absence afterwards shows that cancelling wrote nothing.
    Dialogs().Cancel();
    Main().Save1->trigger();
    EXPECT_FALSE(fs::exists(page));
}

TEST_F(MainWindow, TheSaveDialogStartsWhereTheLastSaveWent) {
    Start();
    Open(Suite("pal8.bmp"));
    CreateTable();
    // Saves through the dialog to page after checking that the dialog starts in expectedFolder.
    // The order of the calls matters: each one starts where the one before it saved. The inner
    // function may hold references because it runs during trigger(), before saveIn returns.
    const auto saveIn = [&](const fs::path& expectedFolder, const fs::path& page) {
        Dialogs().Then([&](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(files.directory().absolutePath().toStdString(), expectedFolder.string());
            files.selectFile(QString::fromStdString(page.string()));
            return static_cast<int>(QDialog::Accepted);
        });
        Main().Save1->trigger();
        EXPECT_TRUE(fs::exists(page));
    };
    fs::create_directory(dir_ / "pages");
    // Before any save, the current folder, though a picture was opened from another.
    saveIn(dir_, dir_ / "pages" / "one.html");
    // The dialog starts in "pages", where one.html went, and saves one folder up, so the next must
    // start there.
    saveIn(dir_ / "pages", dir_ / "two.html");
    // Opening a picture from the suite's folder must not move the save dialog; the last save still
    // decides.
    Open(Suite("rgb24.bmp"));
    saveIn(dir_, dir_ / "three.html");
}

TEST_F(MainWindow, SaveShowsWhyAFileCannotBeMadeAndKeepsTheDocument) {
    Start();
    Open(Suite("pal8.bmp"));
    CreateTable();
    const std::string table = PaneText();
    // No file can be made inside a file, whoever runs the test.
    const std::string nowhere = Write("file", "") + "/page.html";
    Dialogs().Choose(nowhere);
    EXPECT_EQ(Refused([&] { Main().Save1->trigger(); }), "Cannot create file " + nowhere + ".");
    // A failed save must cost the user nothing: the table is still in the pane to be saved
    // elsewhere.
    EXPECT_EQ(PaneText(), table);
}

TEST_F(MainWindow, SaveInAboutModeWritesTheAboutDocumentAsRichText) {
    Start();
    Open(Suite("pal8.bmp"));
    CreateTable();
    const std::string page = (dir_ / "about.rtf").string();
    Dialogs().Press(QMessageBox::Yes);
    Main().About1->trigger();
    EXPECT_TRUE(Main().Save1->isEnabled());
    Dialogs().Choose(page);
    Main().Save1->trigger();
    EXPECT_EQ(Read(page).rfind("{\\rtf", 0), 0u);
    // The first check would also pass for a document without text; a word of the about text shows
    // that its contents went along.
    EXPECT_NE(Read(page).find("bitmaps"), std::string::npos);
}

TEST_F(MainWindow, FileInfoReportsThePictureAndTheDocument) {
    Start();
    Dialogs().Press(QMessageBox::Ok);
    Main().Fileinfo1->trigger();
    ASSERT_EQ(Dialogs().boxes.size(), 1u);
    const auto& before = Dialogs().boxes[0];
    EXPECT_EQ(before.caption, "Information");
    EXPECT_EQ(before.icon, QMessageBox::Information);
    EXPECT_EQ(before.buttons, QMessageBox::Ok);
    // OK is the one button, so Escape closes the box through it as well.
    EXPECT_EQ(before.escapeButton, QMessageBox::Ok);
    // No picture yet, whose size cannot be measured; the about document's two lines. The box
    // shows each of the report's line breaks (LF CR) as one.
    EXPECT_EQ(before.text.toStdString(), "File info \n"
                                         ">>Source<<\n"
                                         "  Filename : \n"
                                         "  Dimensions : 105 x 105\n"
                                         "  Filesize : Error bytes\n"
                                         "\n"
                                         ">>HTML file<<\n"
                                         "  Lines : 2\n"
                                         "  Filesize : 37 bytes");

    // A 1 x 1 picture of 58 bytes as a plain table: 17 lines of 470 bytes and the site's URL.
    Open(Write("red.bmp", BmpBuilder::Rows24({{0xFF0000}})));
    // The picture's 58 bytes are headers of 14 and 40 and one pixel of 3, padded to 4. As a plain
    // table it takes 10 + 3 + 4 = 17 lines.
    Main().Compress1->trigger();
    CreateTable();
    Dialogs().Press(QMessageBox::Ok);
    Main().Fileinfo1->trigger();
    // The site's URL is counted from its constant, so the expected size follows if the address
    // changes in length.
    EXPECT_EQ(Dialogs().boxes.back().text.toStdString(),
              "File info \n"
              ">>Source<<\n"
              "  Filename : red.bmp\n"
              "  Dimensions : 1 x 1\n"
              "  Filesize : 58 bytes\n"
              "\n"
              ">>HTML file<<\n"
              "  Lines : 17\n"
              "  Filesize : " +
                  std::to_string(470 + conversion::kSiteUrl.size()) + " bytes");
}

TEST_F(MainWindow, ADroppedFileOpensAsIfChosenInTheOpenDialog) {
    Start();
    // A file's URL holds the bytes of its name, percent-encoded.
    const auto drop = [&](const std::string& path, QWidget& on) {
        QMimeData data;
        // The slashes are left out of the encoding so that the path keeps its folders. Working on
        // bytes lets a name that is not UTF-8 through: the byte E9 becomes %E9, where going by way
        // of text could lose it.
        data.setUrls({QUrl::fromEncoded("file://" +
                                        QByteArray::fromStdString(path).toPercentEncoding("/"))});
        // A drop is preceded by an enter event that the window has to accept, so both are sent in
        // that order and both must be accepted.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&on, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&on, &event);
        return enter.isAccepted() && event.isAccepted();
    };
    const std::string path = Suite("rgb24.bmp");
    // The drop lands on the viewport, the inner widget that shows a scrolling view's contents and
    // receives its mouse and drag events.
    EXPECT_TRUE(drop(path, *Main().MHTML->RichView()->viewport()));
    EXPECT_EQ(Main().Settings().SourceFile, path);
    EXPECT_EQ(Panel(2), "127");
    EXPECT_TRUE(Main().CreateTable1->isEnabled());

    const std::string unknown = Write("b.jp2", "II*");
    EXPECT_EQ(Refused([&] { drop(unknown, *Main().SBImage->viewport()); }),
              "Unknown picture file extension (.jp2)");
    // A refused drop acts like a refused Open: the name is taken over, while the earlier picture
    // and its width stay.
    EXPECT_EQ(Main().Settings().SourceFile, unknown);
    EXPECT_EQ(Panel(2), "127");

    // A name that is not UTF-8 comes as its bytes.
    const std::string latin = (dir_ / "caf\xE9.bmp").string();
    fs::copy_file(path, latin);
    EXPECT_TRUE(drop(latin, *Main().SBImage->viewport()));
    EXPECT_EQ(Main().Settings().SourceFile, latin);
    EXPECT_EQ(Panel(2), "127");
    // An Open through the dialog comes between the drops, so the path proposed below can be told
    // apart: it has to be the dropped one, not rgb24.bmp.
    Open(Suite("rgb24.bmp"));
    EXPECT_EQ(Refused([&] { drop(unknown, *Main().SBImage->viewport()); }),
              "Unknown picture file extension (.jp2)");

    // The open dialog starts at the file dropped last.
    Dialogs().Then([&](QDialog& dialog) {
        EXPECT_EQ(static_cast<QFileDialog&>(dialog).selectedFiles(),
                  QStringList{QString::fromStdString(unknown)});
        return static_cast<int>(QDialog::Rejected);
    });
    Main().Open1->trigger();

    // Text dragged within the table is left to the editor.
    CreateTable();
    QMimeData text;
    text.setText("some text");
    // This drag carries no URL, so the window has no file to open; the editor itself accepts it,
    // and the source file stays unchanged.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Main().MHTML->Editor()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(Main().Settings().SourceFile, unknown);
}

TEST_F(MainWindow, CloseEndsTheWindowWithoutAQuestion) {
    Start();
    Open(Suite("pal8.bmp"));
    CreateTable();
    Main().Close1->trigger();
    EXPECT_FALSE(Main().isVisible());
    // The one dialog shown is the open dialog, so closing with an unsaved table in the pane asked
    // nothing.
    EXPECT_EQ(Dialogs().shown, 1);
}

} // namespace
} // namespace quiltor
