// What a user does in the text pane holding a large page, timed from the key to the painted
// window: the real main window with the page its writer made, or, as the anchor, the bare editor
// component holding the same text. One run a process; bench/pane-keys runs them interleaved.
//
//   quiltor_bench_keys window PICTURE    Create Table with a cell per pixel, then the keys
//   quiltor_bench_keys bare PICTURE      the same page in a bare QsciScintilla, then the keys
//
// Prints one line per action: its name and the milliseconds it took; for selecting and copying
// also how far resident memory grew during it ("NAME-memory BYTES"); last the peak resident
// memory in bytes ("peak N") and the page's size ("page N").
#include "bench/Memory.h"
#include "conversion/TableWriters.h"
#include "document/TextPane.h"
#include "ui/Program.h"
#include "ui/WindowTableTarget.h"
#include "widgets/ImageControl.h"
#include "widgets/ModalDialogs.h"
#include "widgets/StatusPanels.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace quiltor;
using Clock = std::chrono::steady_clock;

// Message boxes are answered at once; the time to bring one up is the time its text took.
class AnswerAll final : public ModalRunner {
public:
    int Run(QDialog& dialog) override {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            return box->defaultButton() != nullptr ? box->standardButton(box->defaultButton())
                                                   : QMessageBox::Ok;
        }
        return QDialog::Rejected;
    }
};

// Runs an action and everything it left to do, the painting included; prints the time, and
// the growth of resident memory at its peak during the action as "NAME-memory BYTES".
void Time(const char* name, QWidget& window, const std::function<void()>& action,
          bool memory = false) {
    const long before = bench::ResidentNow();
    bench::ResetResidentPeak();
    const auto start = Clock::now();
    action();
    window.repaint();
    QApplication::processEvents();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%s %.1f\n", name, ms);
    if (memory) {
        std::printf("%s-memory %ld\n", name, bench::ResidentPeakSinceReset() - before);
    }
    std::fflush(stdout);
}

void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(to != nullptr ? to : QApplication::focusWidget(), key, modifiers);
}

// The keys every editor gets, the page in it and the window shown.
void MoveAndType(QWidget& window, QWidget* editor) {
    Time("ctrl+end", window, [&] { Key(editor, Qt::Key_End, Qt::ControlModifier); });
    Time("page-up-at-end", window, [&] { Key(editor, Qt::Key_PageUp); });
    Time("page-up-at-end-2", window, [&] { Key(editor, Qt::Key_PageUp); });
    Time("page-down-at-end", window, [&] { Key(editor, Qt::Key_PageDown); });
    Time("type-at-end", window, [&] { Key(editor, Qt::Key_X); });
    Time("backspace-at-end", window, [&] { Key(editor, Qt::Key_Backspace); });
    Time("ctrl+home", window, [&] { Key(editor, Qt::Key_Home, Qt::ControlModifier); });
    Time("page-down-at-start", window, [&] { Key(editor, Qt::Key_PageDown); });
    Time("type-at-start", window, [&] { Key(editor, Qt::Key_X); });
    Time("backspace-at-start", window, [&] { Key(editor, Qt::Key_Backspace); });
    Time("ctrl+end-2", window, [&] { Key(editor, Qt::Key_End, Qt::ControlModifier); });
    QWidget* target = editor != nullptr ? editor : QApplication::focusWidget();
    auto* area = qobject_cast<QAbstractScrollArea*>(target);
    QWidget* viewport = area != nullptr ? area->viewport() : target;
    Time("click", window, [&] { QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, 40)); });
    Time(
        "select-all", window, [&] { Key(editor, Qt::Key_A, Qt::ControlModifier); }, true);
    Time(
        "copy", window, [&] { Key(editor, Qt::Key_C, Qt::ControlModifier); }, true);
    Time("click-2", window,
         [&] { QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, 40)); });
    Time("context-menu", window, [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 40),
                                viewport->mapToGlobal(QPoint(40, 40)));
        QApplication::sendEvent(viewport, &event);
        QApplication::processEvents();
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menu->close();
        }
    });
    Key(editor, Qt::Key_Home, Qt::ControlModifier);
    Time(
        "shift+ctrl+end", window,
        [&] { Key(editor, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier); }, true);
    Time("ctrl+home-3", window, [&] { Key(editor, Qt::Key_Home, Qt::ControlModifier); });
}

int InWindow(const std::string& picture) {
    // The about document lies beside the program.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    ui::Program program;
    ui::TMainForm& window = program.MainForm;
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        return 1;
    }
    window.FileDropped(picture);
    window.Compress1->trigger();
    Time("create-table", window, [&] { window.CreateTable1->trigger(); });
    std::printf("page %zu\n", window.MHTML->Editor()->Text().size());
    Time("file-info", window, [&] { window.Fileinfo1->trigger(); });
    MoveAndType(window, nullptr);
    // After typing the lines are counted again.
    Time("file-info-typed", window, [&] { window.Fileinfo1->trigger(); });
    // The end of the page, searched for from its start.
    Key(nullptr, Qt::Key_Home, Qt::ControlModifier);
    Time("find-far-end", window, [&] {
        window.MHTML->FindAction()->trigger();
        QTest::keyClicks(QApplication::focusWidget(), "</BODY>");
        Key(nullptr, Qt::Key_Return);
    });
    std::printf("peak %ld\n", bench::ResidentPeak());
    return 0;
}

// The same page, made as the window's writer makes it, in a bare editor component.
int Bare(const std::string& picture) {
    ImageControl image;
    image.LoadFromFile(picture);
    image.SetSize(image.GetPicture().Width(), image.GetPicture().Height());
    document::TextPane pane;
    pane.EnterTableMode();
    StatusPanels panels;
    QAction save(nullptr);
    const QLineEdit topRow;
    ui::WindowTableTarget target(image, pane, panels, save, topRow);
    conversion::MakePlainTable(target, {.SourceFile = picture});
    const std::string_view text = pane.Editor()->Text();
    std::printf("page %zu\n", text.size());

    QsciScintilla editor;
    editor.resize(544, 375);
    const long document =
        editor.SendScintilla(QsciScintillaBase::SCI_CREATEDOCUMENT, 0UL,
                             long{QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE});
    editor.SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, document);
    editor.setUtf8(true);
    editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, text.size(), text.data());
    pane.Clear();
    editor.show();
    editor.activateWindow();
    if (!QTest::qWaitForWindowActive(&editor)) {
        return 1;
    }
    editor.setFocus();
    MoveAndType(editor, &editor);
    std::printf("peak %ld\n", bench::ResidentPeak());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiltor"));
    if (argc != 3) {
        std::fputs("usage: quiltor_bench_keys window|bare PICTURE\n", stderr);
        return 2;
    }
    AnswerAll answers;
    const ScopedModalRunner runner(answers);
    const std::string mode = argv[1];
    const std::string picture = QDir::current().absoluteFilePath(argv[2]).toStdString();
    return mode == "window" ? InWindow(picture) : mode == "bare" ? Bare(picture) : 2;
}
