// With Qt's own scaling off and fonts of 192 pixels an inch, the windows grow with their fonts:
// every designed size doubles, as their text does. Run by the suite as windows_at_192_dpi, with
// QT_ENABLE_HIGHDPI_SCALING=0 and QT_FONT_DPI=192; skipped at any other size.
#include "tests/widgets/ProgramTest.h"
#include "ui/UFormVeld.h"
#include "widgets/FormLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTest>

namespace quiltor::test {
namespace {

class LargeFonts : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (DesignScale()(100) != 200) {
            GTEST_SKIP() << "fonts of 96 pixels an inch; run with QT_FONT_DPI=192";
        }
        Start();
    }
};

TEST_F(LargeFonts, TheMainWindowAndItsPanesDouble) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    EXPECT_EQ(Main().frameGeometry().size(), QSize(2 * 544, 2 * 375));
    // The picture's pane as designed, the page's the rest: far wider than the picture's.
    EXPECT_EQ(Main().SBImage->width(), 2 * 200);
    EXPECT_GT(Main().MHTML->width(), 2 * 300);
}

TEST_F(LargeFonts, TheOptionsDialogShowsEveryControlAtItsDoubledSize) {
    ui::TFormVeld& veld = Options();
    EXPECT_EQ(veld.size(), QSize(2 * 227, 2 * 91));
    for (QWidget* control :
         {static_cast<QWidget*>(veld.Label1), static_cast<QWidget*>(veld.Label2),
          static_cast<QWidget*>(veld.LToprow), static_cast<QWidget*>(veld.CBBrowser),
          static_cast<QWidget*>(veld.VeldInhoud), static_cast<QWidget*>(veld.BtnOk),
          static_cast<QWidget*>(veld.EdtNC)}) {
        EXPECT_TRUE(veld.rect().contains(control->geometry()))
            << control->metaObject()->className();
    }
    EXPECT_EQ(veld.BtnOk->geometry(), QRect(10, 80, 422, 42));
    // The fill field's widths for each browser, doubled.
    veld.CBBrowser->setCurrentIndex(1);
    veld.CBBrowserChange();
    EXPECT_EQ(veld.VeldInhoud->width(), 2 * 47);
    veld.CBBrowser->setCurrentIndex(0);
    veld.CBBrowserChange();
    EXPECT_EQ(veld.VeldInhoud->width(), 2 * 97);
}

} // namespace
} // namespace quiltor::test
