// Every text of the pane stands out from its paper by at least 4.5:1, as measured on a screenshot
// of the pane, under the palette the desktop gives (Qt's default light one here; GNOME's dark
// theme in the system test desktop_dark_theme) and a dark Fusion palette: the page's colouring,
// in each of its styles, and the about document.
#include "document/AboutView.h"
#include "document/ReadableColours.h"
#include "document/TableEditor.h"
#include "document/TextPane.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>
#include <map>

namespace quiltor::document {
namespace {

constexpr double kLeast = 4.5;

// A page with every kind of text the colouring tells apart in the pages the program writes, and
// a comment and an entity as a user may type them.
constexpr const char* kPage =
    "<!DOCTYPE html>\n<meta charset=utf-8>\n<!-- typed -->\n"
    "<table border=0 cellpadding=0 cellspacing=0 role=img aria-label=\"a &amp; b\">\n"
    "<tr><td height=1 bgcolor=#336699 colspan='2'>&nbsp;\n</table>\n";

// The Fusion style's dark palette, as a dark desktop gives it.
QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
    dark.setColor(QPalette::AlternateBase, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xE4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// The most contrast any pixel of the rectangle has with the paper: a glyph's stem is drawn in
// the text's full colour, its edges blended with the paper.
double MostContrast(const QImage& shot, const QRect& area, const QColor& paper) {
    double most = 1;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            most = std::max(most, ContrastRatio(shot.pixelColor(x, y), paper));
        }
    }
    return most;
}

class PaneThemes : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        saved_ = QApplication::palette();
        if (GetParam()) {
            QApplication::setPalette(DarkPalette());
        } else if (qEnvironmentVariableIsSet("QUILTOR_DESKTOP_IS_DARK")) {
            // The desktop's theme must have reached the program, or nothing dark is tested.
            ASSERT_LT(QApplication::palette().color(QPalette::Base).lightness(), 64);
        }
    }
    void TearDown() override { QApplication::setPalette(saved_); }

    QPalette saved_;
};

TEST_P(PaneThemes, EveryStyleOfThePageIsReadableOnItsPaper) {
    TextPane pane;
    pane.resize(1800, 300);
    pane.EnterTableMode();
    pane.DefAttributes().SetSize(20); // stems wide enough to carry the full colour
    pane.SetText(kPage);
    pane.show();
    pane.Flush();
    TableEditor& editor = *pane.Editor();
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    const QImage shot = editor.viewport()->grab().toImage();
    const QColor paper = editor.paper();
    EXPECT_EQ(paper, QApplication::palette().color(QPalette::Base));
    // Each run of one style, by where its characters are drawn.
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const int height = static_cast<int>(editor.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    std::map<int, double> leastOfStyle;
    for (long start = 0; start < length;) {
        const int style =
            static_cast<int>(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, start));
        long end = start + 1;
        while (end < length &&
               editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, end) == style &&
               editor.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, end) != '\n') {
            ++end;
        }
        const std::string text = editor.text().toStdString().substr(
            static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        if (text.find_first_not_of(" \n") != std::string::npos) {
            const int left = static_cast<int>(
                editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, start));
            const int right = static_cast<int>(
                editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, end));
            const int top = static_cast<int>(
                editor.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, start));
            const double contrast =
                MostContrast(shot, QRect(left, top, right - left, height), paper);
            EXPECT_GE(contrast, kLeast) << "style " << style << ": " << text;
            leastOfStyle.try_emplace(style, contrast);
        }
        start = end;
    }
    EXPECT_GE(leastOfStyle.size(), 6u); // tags, attributes, values, strings, comment, entity
    // The caret is drawn in the text's colour.
    EXPECT_GE(ContrastRatio(QColor(static_cast<QRgb>(
                                editor.SendScintilla(QsciScintillaBase::SCI_GETCARETFORE))),
                            QColor(paper.blue(), paper.green(), paper.red())),
              kLeast);
}

TEST_P(PaneThemes, TheAboutDocumentKeepsItsPaper) {
    TextPane pane;
    pane.resize(700, 500);
    pane.EnterAboutMode(QUILTOR_SOURCE_DIR "/ui/quiltor.rtf");
    pane.show();
    AboutView& about = *pane.RichView();
    const QImage shot = about.viewport()->grab().toImage();
    const QColor paper = shot.pixelColor(shot.width() - 2, shot.height() - 2);
    EXPECT_EQ(paper, QColor(Qt::white));
    int blocks = 0;
    for (QTextBlock block = about.document()->begin(); block.isValid(); block = block.next()) {
        if (block.text().trimmed().isEmpty()) {
            continue;
        }
        const QRectF area = about.document()->documentLayout()->blockBoundingRect(block);
        const QRect shown = area.toAlignedRect().translated(-about.horizontalScrollBar()->value(),
                                                            -about.verticalScrollBar()->value());
        if (!shot.rect().contains(shown.topLeft())) {
            continue;
        }
        EXPECT_GE(MostContrast(shot, shown, paper), kLeast) << block.text().toStdString();
        ++blocks;
    }
    EXPECT_GE(blocks, 5);
}

INSTANTIATE_TEST_SUITE_P(DesktopAndDark, PaneThemes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DarkFusion" : "Desktop"; });

} // namespace
} // namespace quiltor::document
