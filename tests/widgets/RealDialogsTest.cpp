// The program's commands through Qt's real file dialog and message boxes, driven by keystrokes
// once each dialog is shown.
#include "tests/widgets/ProgramTest.h"

#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

namespace quiltor {
namespace {

class RealDialogs : public test::ProgramTest {
protected:
    void SetUp() override {
        dialogs_.reset();
        ProgramTest::SetUp();
        Start();
    }
    void TearDown() override {
        // A dialog that never came leaves no timer to act in a later test.
        EXPECT_TRUE(std::all_of(polls_.begin(), polls_.end(), [](const auto& poll) {
            return !poll->isActive();
        })) << "a dialog the test waited for never came";
        polls_.clear();
        ProgramTest::TearDown();
    }

    // Acts on the next dialog of its kind once it is shown modally; the test owns the timer
    // that looks for it.
    template <typename Dialog> void WhenShown(std::function<void(Dialog&)> act) {
        QTimer* poll = polls_.emplace_back(std::make_unique<QTimer>()).get();
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                poll->stop();
                act(*dialog);
            }
        });
        poll->start();
    }
    // Types a path into a file dialog and confirms it with Enter.
    void TypePath(const std::string& path) {
        WhenShown<QFileDialog>([path](QFileDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(path));
            QTest::keyClick(name, Qt::Key_Return);
        });
    }
    // Notes a message box's caption and text, checks that it stands at the centre of the
    // screen, and answers it with a key.
    void AnswerBox(QString& text, Qt::Key key) {
        WhenShown<QMessageBox>([&text, key](QMessageBox& box) {
            text = box.windowTitle() + ": " + box.text();
            EXPECT_LE((box.frameGeometry().center() - box.screen()->availableGeometry().center())
                          .manhattanLength(),
                      1);
            QTest::keyClick(&box, key);
        });
    }

private:
    std::vector<std::unique_ptr<QTimer>> polls_;
};

TEST_F(RealDialogs, OpenCreateAppendAndSaveThroughTheRealDialogs) {
    TypePath(Suite("pal8.bmp"));
    Main().Open1->trigger();
    ASSERT_EQ(Panel(2), "127");

    CreateTable();
    const std::size_t oneDocument = PaneLines().size();

    // Escape and the close box do not answer a Yes/No question; No appends the second
    // document below the first.
    QString question;
    WhenShown<QMessageBox>([&question](QMessageBox& box) {
        question = box.windowTitle() + ": " + box.text();
        QTest::keyClick(&box, Qt::Key_Escape);
        EXPECT_FALSE(box.close());
        EXPECT_TRUE(box.isVisible());
        box.button(QMessageBox::No)->click();
    });
    CreateTable();
    EXPECT_EQ(question, "Confirm: Clear current table?");
    EXPECT_EQ(PaneLines().size(), 2 * oneDocument);

    // Enter answers Yes, the default.
    AnswerBox(question, Qt::Key_Return);
    CreateTable();
    EXPECT_EQ(PaneLines().size(), oneDocument);

    const std::string page = (dir_ / "page.html").string();
    TypePath(page);
    Main().Save1->trigger();
    EXPECT_EQ(Read(page).size(), Main().MHTML->Lines().TextLength());
}

TEST_F(RealDialogs, TheErrorBoxShowsTheRefusal) {
    const std::string unknown = Write("photo.jp2", "II*");
    TypePath(unknown);
    QString shown;
    AnswerBox(shown, Qt::Key_Return);
    Main().Open1->trigger();
    // The box came after the dialog had closed.
    QTRY_COMPARE(shown, QString("Quiltor: Unknown picture file extension (.jp2)"));
    EXPECT_EQ(Main().Settings().SourceFile, unknown);
}

} // namespace
} // namespace quiltor
