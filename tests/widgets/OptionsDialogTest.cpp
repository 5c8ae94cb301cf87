// The options dialog on Qt's offscreen platform, shown by "&Browser and Field values ...".
#include "tests/widgets/ProgramTest.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

namespace quiltor {
namespace {

using ui::TFormVeld;

// Fixture for tests that drive the dialog as a user would. A test hands its actions and checks to
// ShowOptions, which runs them while the dialog is up and then closes it; what was stored is read
// afterwards through Main().Settings().
class OptionsDialog : public test::ProgramTest {
protected:
    // The numeric values matter to EveryWayOfClosingStoresTheSettings, which derives its fill text
    // and picked entry from them.
    enum class CloseBy { Ok, CloseBox, Escape, EnterOnOk };

    void SetUp() override {
        ProgramTest::SetUp();
        Start();
    }

    // "&Browser and Field values ...", with act doing what the user does while it is shown.
    void ShowOptions(const std::function<void(TFormVeld&)>& act, CloseBy closeBy = CloseBy::Ok) {
        // The handler has to be registered before the action is triggered below, because that
        // trigger is what brings the dialog up. It captures act and closeBy by reference, so it
        // must run before ShowOptions returns.
        Dialogs().Then([&](QDialog& dialog) {
            // A reference cast throws std::bad_cast if some other dialog turns up, so act never
            // sees the wrong type.
            auto& veld = dynamic_cast<TFormVeld&>(dialog);
            dialog.show();
            // Focus checks such as QApplication::focusWidget() only mean something once the window
            // is active.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            act(veld);
            switch (closeBy) {
            case CloseBy::Ok:
                QTest::mouseClick(veld.BtnOk, Qt::LeftButton);
                break;
            case CloseBy::CloseBox:
                dialog.close();
                break;
            case CloseBy::Escape:
                QTest::keyClick(&dialog, Qt::Key_Escape);
                break;
            case CloseBy::EnterOnOk:
                veld.BtnOk->setFocus();
                QTest::keyClick(veld.BtnOk, Qt::Key_Return);
                break;
            }
            // Every way of closing must have hidden the dialog by now, before its result is handed
            // back.
            EXPECT_FALSE(dialog.isVisible());
            return dialog.result();
        });
        Main().Formfield1->trigger();
    }

    // Picks an entry from the open list with the mouse.
    static void Pick(TFormVeld& veld, int entry) {
        // The list must be open first, since the click position comes from its laid-out rows. A
        // real click is used because setCurrentIndex() would not emit the combo box's activated
        // signal, which is reserved for user choices. Entries count from 0.
        veld.CBBrowser->showPopup();
        QAbstractItemView* list = veld.CBBrowser->view();
        const QRect item = list->visualRect(list->model()->index(entry, 0));
        // visualRect() gives viewport coordinates, so the click goes to the viewport and not to
        // the view itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    }
};

TEST_F(OptionsDialog, FirstShowsTheDesignedLayoutWithTheStartSettings) {
    // The title, window flags and top-row text are checked before the first showing, so they must
    // already be set at this point.
    TFormVeld& veld = Options();
    EXPECT_EQ(veld.windowTitle(), "Enter Table field input");
    // Qt::Tool is made of several bits, so the type is masked out and compared whole; testing
    // single bits would also accept other window types.
    EXPECT_EQ(veld.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(veld.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(veld.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(veld.EdtNC->text(), "__");
    ShowOptions([](TFormVeld& shown) {
        EXPECT_EQ(shown.frameGeometry().size(), QSize(227, 91));
        EXPECT_EQ(shown.frameGeometry().center(), shown.screen()->availableGeometry().center());
        // Positions are relative to each control's parent. The fill box starts at its narrow width
        // of 47, ending before the top-row box at 170, although entry 0 is selected; only an
        // actual pick of entry 0 widens it to 97.
        const std::pair<QWidget*, QRect> places[] = {
            {shown.Label1, {10, 0, 41, 13}},     {shown.Label2, {120, 0, 44, 13}},
            {shown.LToprow, {170, 0, 42, 13}},   {shown.VeldInhoud, {119, 15, 47, 21}},
            {shown.CBBrowser, {5, 15, 106, 21}}, {shown.BtnOk, {5, 40, 211, 21}},
            {shown.EdtNC, {170, 15, 46, 21}},
        };
        for (const auto& [control, place] : places) {
            SCOPED_TRACE(control->metaObject()->className());
            EXPECT_EQ(control->pos(), place.topLeft());
            EXPECT_EQ(control->height(), place.height());
            // Labels fit their captions; the others have their designed widths.
            if (qobject_cast<QLabel*>(control) != nullptr) {
                EXPECT_GE(control->width(), place.width());
            } else {
                EXPECT_EQ(control->width(), place.width());
            }
        }
        EXPECT_EQ(shown.Label1->text(), "Browser:");
        EXPECT_EQ(shown.Label2->text(), "Fill chars:");
        EXPECT_EQ(shown.LToprow->text(), "Top row:");
        EXPECT_EQ(shown.BtnOk->text(), "&Ok");
        EXPECT_FALSE(shown.CBBrowser->isEditable());
        EXPECT_EQ(shown.CBBrowser->count(), 3);
        EXPECT_EQ(shown.CBBrowser->itemText(0), "Not Specified");
        EXPECT_EQ(shown.CBBrowser->itemText(1), "Netscape & IE 3");
        EXPECT_EQ(shown.CBBrowser->itemText(2), "IE 4.0");
        EXPECT_EQ(shown.CBBrowser->currentIndex(), 0);
        EXPECT_EQ(shown.VeldInhoud->text(), "");
        EXPECT_TRUE(shown.LToprow->isVisible());
        EXPECT_TRUE(shown.EdtNC->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), shown.VeldInhoud);
        // Tab order: fill text, browser, OK, top-row text.
        QWidget* next = shown.VeldInhoud;
        for (QWidget* expected :
             {static_cast<QWidget*>(shown.CBBrowser), static_cast<QWidget*>(shown.BtnOk),
              static_cast<QWidget*>(shown.EdtNC)}) {
            // The focus chain also holds widgets that take no focus, so this demands that the four
            // controls follow one another directly, with no label or other child between them.
            next = next->nextInFocusChain();
            EXPECT_EQ(next, expected);
        }
    });
}

// The first and last columns of a widget, in its window's coordinates, where anything but the
// window's background is painted.
std::pair<int, int> InkedColumns(QWidget& widget) {
    const QImage shot = widget.grab().toImage();
    const QRgb background = widget.palette().color(QPalette::Window).rgb();
    // Starting from opposite extremes lets the first painted pixel set both ends. If nothing is
    // painted, the result has first after last: a blank widget 41 wide at x = 10 gives {51, 9}.
    int first = shot.width();
    int last = -1;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // The comparison is exact, so a faintly smoothed edge pixel counts as painted too.
            if (shot.pixel(x, y) != background) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    // The grabbed image starts at the widget's own left edge, so its offset in the window is added
    // to make columns of different widgets comparable.
    const int left = widget.mapTo(widget.window(), QPoint(0, 0)).x();
    return {left + first, left + last};
}

TEST_F(OptionsDialog, CaptionsStandApartAndWhole) {
    ShowOptions([](TFormVeld& veld) {
        // In the row of captions, each one is painted within the width it was designed for, with
        // blank columns before the next.
        const std::pair<QLabel*, QRect> captions[] = {{veld.Label1, {10, 0, 41, 13}},
                                                      {veld.Label2, {120, 0, 44, 13}},
                                                      {veld.LToprow, {170, 0, 42, 13}}};
        int previousEnd = 0;
        for (const auto& [label, designed] : captions) {
            SCOPED_TRACE(label->text().toStdString());
            // The text's full advance is measured as well, because a caption cut off by its label
            // would still pass the painted-column checks.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), designed.width());
            const auto [first, last] = InkedColumns(*label);
            EXPECT_GE(first, designed.left());
            // QRect::right() is the last column inside the rectangle: for the first caption 10 +
            // 41 - 1 = 50, which matches the inclusive column from InkedColumns.
            EXPECT_LE(last, designed.right());
            // The extra 1 demands at least one blank column: if a caption ends at column 50, the
            // next may start at 52 but not at 51.
            EXPECT_GT(first, previousEnd + 1);
            previousEnd = last;
        }
        // The browser box shows each entry whole.
        QStyleOptionComboBox option;
        // The style works out the text area from the box's current size and state, so the room
        // taken by the arrow and frame is left out of the width compared below.
        option.initFrom(veld.CBBrowser);
        const QRect field = veld.CBBrowser->style()->subControlRect(
            QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, veld.CBBrowser);
        for (int entry = 0; entry < veld.CBBrowser->count(); ++entry) {
            EXPECT_LE(
                veld.CBBrowser->fontMetrics().horizontalAdvance(veld.CBBrowser->itemText(entry)),
                field.width())
                << veld.CBBrowser->itemText(entry).toStdString();
        }
    });
}

TEST_F(OptionsDialog, EachPickSetsLayoutAndTexts) {
    // One round: the fill text before the pick, the entry picked, and the expected layout and
    // texts. fillAfter is also what must be stored once the dialog has closed.
    struct Case {
        const char* fillBefore;
        int pick;
        int fillWidth;
        bool topRowShown;
        const char* fillAfter;
        const char* topRowAfter;
    };
    // Entry 1 resets the top-row text to "__" and turns an empty fill text into "&nbsp;" but keeps
    // "x"; entry 2 clears the fill text; entry 0 changes neither text. The wide fill box reaches
    // 119 + 97 = 216, the right edge of the hidden top-row box (170 + 46). The rounds share one
    // running program, so the third picks entry 1 while it is already selected and still expects
    // the reset.
    const Case cases[] = {
        {"", 0, 97, false, "", "typed"},   {"", 1, 47, true, "&nbsp;", "__"},
        {"x", 1, 47, true, "x", "__"},     {"x", 2, 97, false, "", "typed"},
        {"x", 0, 97, false, "x", "typed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pick) + " after '" + c.fillBefore + "'");
        ShowOptions([&](TFormVeld& veld) {
            // Both texts are set before the pick, so that what the pick itself does to them can be
            // seen.
            veld.VeldInhoud->setText(c.fillBefore);
            veld.EdtNC->setText("typed");
            Pick(veld, c.pick);
            EXPECT_EQ(veld.CBBrowser->currentIndex(), c.pick);
            EXPECT_EQ(veld.VeldInhoud->width(), c.fillWidth);
            EXPECT_EQ(veld.LToprow->isVisible(), c.topRowShown);
            EXPECT_EQ(veld.EdtNC->isVisible(), c.topRowShown);
            EXPECT_EQ(veld.VeldInhoud->text(), c.fillAfter);
            EXPECT_EQ(veld.EdtNC->text(), c.topRowAfter);
        });
        EXPECT_EQ(Main().Settings().BrowserIndex, c.pick);
        EXPECT_EQ(Main().Settings().FillChars, c.fillAfter);
    }
}

TEST_F(OptionsDialog, EveryWayOfClosingStoresTheSettings) {
    for (const CloseBy closeBy :
         {CloseBy::Ok, CloseBy::CloseBox, CloseBy::Escape, CloseBy::EnterOnOk}) {
        SCOPED_TRACE(static_cast<int>(closeBy));
        // Each round uses a new text, "fill 0" to "fill 3", and the entry alternates 1, 2, 1, 2. A
        // way of closing that stored nothing would leave the previous round's values and fail.
        const std::string fill = "fill " + std::to_string(static_cast<int>(closeBy));
        ShowOptions(
            [&](TFormVeld& veld) {
                Pick(veld, 1 + static_cast<int>(closeBy) % 2);
                // The text has to be typed after the pick, because picking entry 2 empties the
                // fill box.
                veld.VeldInhoud->setText(QString::fromStdString(fill));
            },
            closeBy);
        EXPECT_EQ(Main().Settings().BrowserIndex, 1 + static_cast<int>(closeBy) % 2);
        EXPECT_EQ(Main().Settings().FillChars, fill);
    }
}

TEST_F(OptionsDialog, EnterInAnEditOrTheBrowserBoxDoesNotClose) {
    ShowOptions([](TFormVeld& veld) {
        // In a QDialog, Enter in a line edit clicks the default button, so OK must not be one.
        EXPECT_FALSE(veld.BtnOk->isDefault());
        for (QWidget* control :
             std::initializer_list<QWidget*>{veld.VeldInhoud, veld.CBBrowser, veld.EdtNC}) {
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Return);
            // Qt reports the keypad's key as Key_Enter and the main one as Key_Return, so both are
            // tried.
            QTest::keyClick(control, Qt::Key_Enter);
            EXPECT_TRUE(veld.isVisible()) << control->metaObject()->className();
        }
    });
}

TEST_F(OptionsDialog, RestoredFromMinimisedItKeepsWhatTheUserTyped) {
    ShowOptions([](TFormVeld& veld) {
        veld.VeldInhoud->setText("typed");
        veld.showMinimized();
        // The short waits let the event loop deliver the window state changes. The stored fill
        // text is still empty here, so reloading the settings on restore would wipe out "typed".
        QTest::qWait(20);
        veld.showNormal();
        QTest::qWait(20);
        EXPECT_EQ(veld.VeldInhoud->text(), "typed");
    });
    EXPECT_EQ(Main().Settings().FillChars, "typed");
}

TEST_F(OptionsDialog, ReopensAsItWasLeftWithoutRecomputingTheLayout) {
    QPoint movedTo;
    ShowOptions(
        [&](TFormVeld& veld) {
            Pick(veld, 1);
            // This must follow the pick, which would otherwise put "__" back over it.
            veld.EdtNC->setText("kept");
            veld.CBBrowser->setFocus();
            veld.move(veld.pos() + QPoint(40, 30));
            // The position is read back after the move, so the next showing is compared with where
            // the window really ended up, not with a calculated point.
            movedTo = veld.pos();
        },
        CloseBy::CloseBox);
    // Selecting the stored entry on showing is not a pick: the top-row text stays.
    ShowOptions([&](TFormVeld& veld) {
        EXPECT_EQ(veld.pos(), movedTo);
        EXPECT_EQ(veld.CBBrowser->currentIndex(), 1);
        EXPECT_EQ(veld.VeldInhoud->text(), "&nbsp;");
        EXPECT_EQ(veld.EdtNC->text(), "kept");
        // Focus returns to the control that had it at closing, unlike the first showing, which
        // starts in the fill box.
        EXPECT_EQ(QApplication::focusWidget(), veld.CBBrowser);
        // Leaves entry 2 stored, so the third showing has to come up with the wide fill box and
        // hidden top-row box without a new pick.
        Pick(veld, 2);
    });
    ShowOptions([](TFormVeld& veld) {
        EXPECT_EQ(veld.VeldInhoud->width(), 97);
        EXPECT_FALSE(veld.EdtNC->isVisible());
        // Picking the top-row browser again puts back the top row's default text.
        Pick(veld, 1);
        EXPECT_EQ(veld.EdtNC->text(), "__");
    });
}

TEST_F(OptionsDialog, ThePickedSettingsReachTheNextTable) {
    // Nothing is typed: the pick alone supplies "&nbsp;" for the empty fill text and "__" for the
    // top row, the two texts looked for in the table.
    ShowOptions([](TFormVeld& veld) { Pick(veld, 1); });
    Open(Suite("pal1.bmp"));
    Main().Compress1->trigger();
    CreateTable();
    const auto lines = PaneLines();
    const int width = Main().ImgInput->Width();
    EXPECT_EQ(lines[10], " <TR>");
    EXPECT_EQ(lines[11], "  <TD>__</TD>");
    // The first row has one line per image column, starting at index 11. With a width of 8 the
    // cells take 11 to 18, the row closes at 19, and the cell checked next is at 21, where the
    // fill text must appear in place of "__".
    EXPECT_EQ(lines[static_cast<std::size_t>(11 + width)], " </TR>");
    EXPECT_NE(lines[static_cast<std::size_t>(13 + width)].find("\">&nbsp;</TD>"),
              std::string::npos);
}

} // namespace
} // namespace quiltor
