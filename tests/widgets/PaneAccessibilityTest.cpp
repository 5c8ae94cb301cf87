// What assistive technology reads of the pane's table editor, in this process: its interfaces,
// state and name, its text from any offset, the caret and the selection the keys make, edits made
// through it, and offsets that are the page's QString indices beyond ASCII. (Qt delivers the
// editor's events only with a platform accessibility bridge, which the offscreen platform lacks.)
#include "document/TableEditor.h"
#include "document/TextPane.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

namespace quiltor::document {
namespace {

class PaneAccessibility : public ::testing::Test {
protected:
    void SetUp() override {
        QAccessible::setActive(true);
        pane_.EnterTableMode();
        pane_.show();
        pane_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&pane_));
        pane_.setFocus();
    }
    void TearDown() override { QAccessible::setActive(false); }

    TableEditor& Editor() { return *pane_.Editor(); }
    QAccessibleInterface* Accessible() { return QAccessible::queryAccessibleInterface(&Editor()); }
    QAccessibleTextInterface* Text() { return Accessible()->textInterface(); }
    // The component tells of the caret and the selection when it next paints.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&Editor(), key, modifiers);
        QApplication::processEvents();
    }
    // A key that types text, as a keyboard beyond ASCII sends it.
    void Type(const char* utf8) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(utf8));
        QApplication::sendEvent(&Editor(), &press);
        QApplication::processEvents();
    }
    TextPane pane_;
};

TEST_F(PaneAccessibility, TheTextCaretSelectionAndEditsAreRead) {
    for (int i = 0; i < 2000; ++i) {
        pane_.Lines().Add("<tr><td bgcolor=#" + std::to_string(100000 + i) + ">");
    }
    pane_.Flush();
    const QString page = QString::fromStdString(pane_.Text());

    QAccessibleInterface* accessible = Accessible();
    ASSERT_NE(accessible, nullptr);

    ASSERT_NE(accessible->textInterface(), nullptr);
    ASSERT_NE(accessible->editableTextInterface(), nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->text(QAccessible::Name), "HTML page");
    EXPECT_TRUE(accessible->state().editable);
    EXPECT_TRUE(accessible->state().multiLine);
    EXPECT_EQ(Text()->characterCount(), page.size());
    EXPECT_EQ(Text()->text(0, 200), page.left(200));
    EXPECT_EQ(Text()->text(1000, 1010), page.mid(1000, 10));

    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_End);
    const int lineEnd =
        static_cast<int>(page.indexOf('\n', page.indexOf('\n', page.indexOf('\n') + 1) + 1));
    EXPECT_EQ(Text()->cursorPosition(), lineEnd);
    int start = 0;
    int end = 0;
    EXPECT_EQ(Text()->textAtOffset(lineEnd - 1, QAccessible::LineBoundary, &start, &end),
              page.mid(page.lastIndexOf('\n', lineEnd - 1) + 1,
                       lineEnd - page.lastIndexOf('\n', lineEnd - 1)));

    Type("x");
    EXPECT_EQ(Text()->cursorPosition(), lineEnd + 1);
    EXPECT_EQ(Text()->text(lineEnd - 1, lineEnd + 2), page.mid(lineEnd - 1, 1) + "x\n");
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text()->characterCount(), page.size());
    // Edits through the accessible object, as a screen reader's user makes them.
    Accessible()->editableTextInterface()->insertText(0, "<!-- -->");
    EXPECT_EQ(Text()->text(0, 12), "<!-- --><tr>");
    Accessible()->editableTextInterface()->deleteText(0, 8);
    EXPECT_EQ(Text()->text(0, 200), page.left(200));

    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Text()->selectionCount(), 1);
    Text()->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, static_cast<int>(page.size())));
}

TEST_F(PaneAccessibility, OffsetsAreTheTextsIndicesBeyondAscii) {
    pane_.Lines().Add("<title>caf\xC3\xA9 \xE2\x98\x95</title>");
    pane_.Lines().Add("<p>\xF0\x9F\x98\x80 smile</p>");
    pane_.Lines().Add("plain");
    pane_.Flush();
    const QString page = QString::fromStdString(pane_.Text());
    EXPECT_EQ(Text()->characterCount(), page.size());
    for (const QString& word :
         {QStringLiteral("smile"), QStringLiteral("plain"), QStringLiteral("</title>")}) {
        const int at = static_cast<int>(page.indexOf(word));
        EXPECT_EQ(Text()->text(at, at + static_cast<int>(word.size())), word);
    }
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Text()->cursorPosition(), page.size());
    const int smile = static_cast<int>(page.indexOf("smile"));
    Text()->setCursorPosition(smile);
    EXPECT_EQ(Text()->cursorPosition(), smile);
    int start = 0;
    int end = 0;
    EXPECT_EQ(Text()->textAtOffset(smile + 1, QAccessible::WordBoundary, &start, &end), "smile");
    EXPECT_EQ(std::pair(start, end), std::pair(smile, smile + 5));
    Type("\xC3\xBC");
    EXPECT_EQ(Text()->cursorPosition(), smile + 1);
    EXPECT_EQ(Text()->text(smile, smile + 6), QString::fromUtf8("\xC3\xBCsmile"));
    // Past the end is the end, as it is while the page is ASCII.
    const int count = Text()->characterCount();
    EXPECT_EQ(Text()->text(0, count + 1).size(), count);
    Text()->setCursorPosition(count + 5);
    EXPECT_EQ(Text()->cursorPosition(), count);
}

} // namespace
} // namespace quiltor::document
