// What a user does with a page in the pane besides reading it: finding a text, selecting with
// keys or all at once, copying, and what input methods are told.
#include "document/AboutView.h"
#include "document/FindBar.h"
#include "document/TextPane.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

namespace quiltor::document {
namespace {

// Drives a pane as its user would. The fixture shows a fresh TextPane in table mode and gives it
// the keyboard focus; the tests then fill it, send key events or Scintilla messages, and read the
// outcome back. Scintilla's positions count UTF-8 bytes while Qt's strings count UTF-16 units, so
// expected numbers differ between the two wherever a text goes beyond ASCII. One test holds the
// editor against a plain QsciScintilla given the same text and keys.
class PaneEditing : public ::testing::Test {
protected:
    void SetUp() override {
        pane_.EnterTableMode();
        pane_.show();
        pane_.activateWindow();
        // The focus checks in the tests need an active window, so the fixture waits for it before
        // setting the focus. If the wait fails, the fatal assertion keeps the test body from
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&pane_));
        pane_.setFocus();
    }

    TableEditor& Editor() { return *pane_.Editor(); }
    // No parameters are passed, so both are zero: SCI_GOTOPOS sent this way puts the caret at
    // position 0, and SCI_SETSEL makes an empty selection there.
    long Send(unsigned int message) { return Editor().SendScintilla(message); }
    std::pair<long, long> CaretAndAnchor() {
        return {Send(QsciScintillaBase::SCI_GETCURRENTPOS), Send(QsciScintillaBase::SCI_GETANCHOR)};
    }
    void Type(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(to, key, modifiers);
    }

    TextPane pane_;
};

TEST_F(PaneEditing, FindBarFindsForwardBackwardAndRound) {
    // The first two lines take 13 bytes each with their breaks, so the three opening tags start at
    // 0, 13 and 26; these are the selection starts expected below.
    pane_.SetText("<TD>one</TD>\n<td>two</td>\n<TD>three</TD>\n");
    Type(&Editor(), Qt::Key_F, Qt::ControlModifier);
    FindBar& bar = *pane_.Finder();
    ASSERT_TRUE(bar.isVisible());
    ASSERT_EQ(QApplication::focusWidget(), bar.Field());

    QTest::keyClicks(bar.Field(), "<td>");
    Type(bar.Field(), Qt::Key_Return);
    EXPECT_EQ(CaretAndAnchor(), std::make_pair(4L, 0L)); // the match selected, any case
    Type(bar.Field(), Qt::Key_F3);
    EXPECT_EQ(Editor().selectedText(), "<td>");
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETSELECTIONSTART), 13);
    Type(bar.Field(), Qt::Key_Return);
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETSELECTIONSTART), 26);
    Type(bar.Field(), Qt::Key_Return); // round the end
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETSELECTIONSTART), 0);
    Type(bar.Field(), Qt::Key_F3, Qt::ShiftModifier); // round the start, backward
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETSELECTIONSTART), 26);
    Type(bar.Field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETSELECTIONSTART), 13);
    EXPECT_FALSE(bar.SaysNotFound());

    QTest::keyClicks(bar.Field(), "x");
    Type(bar.Field(), Qt::Key_Return);
    EXPECT_TRUE(bar.SaysNotFound());
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETSELECTIONSTART), 13); // the selection stays

    Type(bar.Field(), Qt::Key_Escape);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &Editor());
    // F3 from the text finds the last text again.
    bar.Field()->setText("three");
    // The bar is hidden now and the key goes to the editor, yet the search still takes its text
    // from the bar's field.
    Type(&Editor(), Qt::Key_F3);
    EXPECT_EQ(Editor().selectedText(), "three");
}

// The same bar must search the rich view. The matches start at 14 and 35, since the first line has
// 34 characters and its break counts as one; the third search goes round to 14. The capital of the
// second match shows that case is ignored here too.
TEST_F(PaneEditing, FindBarSearchesTheAboutDocumentToo) {
    pane_.SetPlainText(false);
    pane_.SetText("Quiltor turns bitmaps into tables.\nBitmaps of any size.");
    pane_.Finder()->Open();
    QTest::keyClicks(pane_.Finder()->Field(), "bitmaps");
    Type(pane_.Finder()->Field(), Qt::Key_Return);
    Type(pane_.Finder()->Field(), Qt::Key_Return);
    EXPECT_EQ(pane_.RichView()->textCursor().selectionStart(), 35);
    Type(pane_.Finder()->Field(), Qt::Key_Return);
    EXPECT_EQ(pane_.RichView()->textCursor().selectionStart(), 14);
}

TEST_F(PaneEditing, SelectAllAndCopyHoldTheTextOnce) {
    // This is 28 bytes but 25 characters, as the accented letter takes two bytes and the Chinese
    // one three. The caret and anchor below are compared in bytes.
    const std::string text = "<TD>caf\xC3\xA9</TD>\n<TD>\xE4\xB8\xAD</TD>\n";
    pane_.SetText(text);
    Send(QsciScintillaBase::SCI_GOTOPOS); // as after a click somewhere
    Type(&Editor(), Qt::Key_A, Qt::ControlModifier);
    // As the component selects all: the caret at the start, the anchor at the end.
    EXPECT_EQ(CaretAndAnchor(), std::make_pair(0L, static_cast<long>(text.size())));
    EXPECT_TRUE(Editor().hasSelectedText());
    Type(&Editor(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), QString::fromUtf8(text));
    EXPECT_EQ(copied->data("text/plain;charset=utf-8").toStdString(), text);

    // Cut takes the selection away; the text is on the clipboard.
    Send(QsciScintillaBase::SCI_SETSEL); // nothing selected: copy leaves the clipboard alone
    Type(&Editor(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(text));
    // Positions 4 to 9 cover the five bytes of a four-letter word: three for caf and two for the
    // accented letter. An end of 8 would fall inside that letter.
    Editor().SendScintilla(QsciScintillaBase::SCI_SETSEL, 4UL, 9L);
    Type(&Editor(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(pane_.Text(), "<TD></TD>\n<TD>\xE4\xB8\xAD</TD>\n");
}

// Selecting with Shift and a moving key ends where the component's own command ends, caret and
// anchor alike, starting from an empty selection or from one made before.
TEST_F(PaneEditing, KeysThatExtendTheSelectionEndAsTheComponentsOwn) {
    std::string text;
    for (int line = 0; line < 200; ++line) {
        text += "  <TD BGCOLOR=\"#00" + std::to_string(1000 + line) + "\"></TD> caf\xC3\xA9\n";
    }
    pane_.SetText(text);
    QsciScintilla reference;
    reference.resize(Editor().size());
    reference.setFont(Editor().font());
    reference.setUtf8(true);
    for (int margin = 0; margin < 5; ++margin) {
        reference.setMarginWidth(margin, 0);
    }
    reference.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, text.c_str());
    reference.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
    // A page is as many lines in both.
    const long lines = Send(QsciScintillaBase::SCI_LINESONSCREEN);
    // Page Up and Page Down move by the lines that fit on the screen. The reference grows a pixel
    // at a time from a height of 40 until it shows as many lines as the editor; the limit of 1000
    // ends the search if no height fits, and the assertion after it then fails.
    for (int height = 40;
         height < 1000 && reference.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN) != lines;
         ++height) {
        reference.resize(reference.width(), height);
    }
    ASSERT_EQ(reference.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN), lines);

    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ShiftModifier | Qt::ControlModifier;
    const Key keys[] = {
        {Qt::Key_Right, shift},    {Qt::Key_Left, shift},    {Qt::Key_Down, shift},
        {Qt::Key_Up, shift},       {Qt::Key_Home, shift},    {Qt::Key_End, shift},
        {Qt::Key_PageDown, shift}, {Qt::Key_PageUp, shift},  {Qt::Key_Right, ctrlShift},
        {Qt::Key_Left, ctrlShift}, {Qt::Key_End, ctrlShift}, {Qt::Key_Home, ctrlShift},
        {Qt::Key_Down, ctrlShift}, {Qt::Key_Up, ctrlShift},
    };
    const std::pair<long, long> starts[] = {{3000, 3000}, {3000, 2950}, {3000, 3100}, {37, 37}};
    for (const auto& [caret, anchor] : starts) {
        for (const Key& key : keys) {
            for (QsciScintilla* editor : {static_cast<QsciScintilla*>(&Editor()), &reference}) {
                editor->SendScintilla(QsciScintillaBase::SCI_SETSEL,
                                      static_cast<unsigned long>(anchor), caret);
                QTest::keyClick(editor, key.key, key.modifiers);
                QTest::keyClick(editor, key.key, key.modifiers); // from a selection it made
            }
            const auto expected =
                std::make_pair(reference.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
                               reference.SendScintilla(QsciScintillaBase::SCI_GETANCHOR));
            EXPECT_EQ(CaretAndAnchor(), expected)
                << "key " << key.key << " modifiers " << key.modifiers.toInt() << " from " << caret
                << "/" << anchor;
            EXPECT_EQ(Editor().hasSelectedText(), expected.first != expected.second);
        }
    }
}

TEST_F(PaneEditing, InputMethodsAreToldAboutTheCaretsLineOnly) {
    const std::string longLine = std::string(5000, 'a') + "\xC3\xA9" + std::string(5000, 'b');
    pane_.SetText("first line\n" + longLine + "\nlast line\n");
    const auto query = [&](Qt::InputMethodQuery what) {
        // Called through QWidget, where the method is public; being virtual, it still runs the
        // editor's.
        return static_cast<QWidget&>(Editor()).inputMethodQuery(what);
    };

    Editor().SendScintilla(QsciScintillaBase::SCI_SETSEL, 3UL, 6L);
    EXPECT_EQ(query(Qt::ImSurroundingText).toString(), "first line");
    EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 6);
    EXPECT_EQ(query(Qt::ImAnchorPosition).toInt(), 3);
    EXPECT_EQ(query(Qt::ImCurrentSelection).toString(), "st ");

    // Far inside a long line: a little either side, cut at whole characters.
    const unsigned long caret = 11 + 5002;
    Editor().SendScintilla(QsciScintillaBase::SCI_GOTOPOS, caret);
    const QString around = query(Qt::ImSurroundingText).toString();
    // The line has 10001 characters, so this bound fails if the whole line is handed over.
    EXPECT_LE(around.size(), 2100);
    const int at = query(Qt::ImCursorPosition).toInt();
    EXPECT_TRUE(around.left(at).endsWith(QString::fromUtf8("aa\xC3\xA9")));
    EXPECT_TRUE(around.mid(at).startsWith("bbb"));
}

TEST_F(PaneEditing, FileInfoFiguresFollowTyping) {
    pane_.Lines().Add("<TABLE>");
    pane_.Lines().Add("<TR><TD></TD></TR>");
    // Each line counts its characters and two for its break: 7 + 2 + 18 + 2 = 29.
    EXPECT_EQ(pane_.Lines().TextLength(), 7u + 2 + 18 + 2);
    Editor().SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 3UL);
    QKeyEvent accented(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
    QApplication::sendEvent(&Editor(), &accented);
    Type(&Editor(), Qt::Key_X);
    Type(&Editor(), Qt::Key_Return);
    // "<TA" "éx" / "BLE>" / "<TR>...": the gap of the editor lies where the typing was.
    EXPECT_EQ(pane_.Lines().Count(), 3u);
    // Characters are counted, not bytes: the first line now has 5 characters in 6 bytes. The total
    // is 33, which is 4 more than before: two letters typed and a new break of two.
    EXPECT_EQ(pane_.Lines().TextLength(), 5u + 2 + 4 + 2 + 18 + 2);
}

} // namespace
} // namespace quiltor::document
