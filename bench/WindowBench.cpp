// The real main window on Qt's offscreen platform, one measurement per run (peak memory belongs
// to a process):
//
//   quiltor_bench_window create PICTURE   Create Table, one cell per pixel, until the pane shows
//                                         the end of the document
//   quiltor_bench_window floor PICTURE    the same document handed to the pane in one call
//   quiltor_bench_window open PICTURE     opening the picture until the window has painted it
//   quiltor_bench_window preview PICTURE  the open dialog's preview of the picture, until shown
//   quiltor_bench_window start ABOUT      start-up until the window has painted, with ABOUT as
//                                         the about document
//
// Each prints one line: seconds, bytes of text (0 for open), memory grown at most in bytes, and
// the peak resident memory of the process in bytes. bench/window-vs-floor and bench/open-large
// run them interleaved and report medians.
#include "bench/Memory.h"
#include "conversion/TableWriters.h"
#include "document/TextPane.h"
#include "ui/Program.h"
#include "widgets/ImageControl.h"
#include "widgets/ModalDialogs.h"
#include "widgets/PicturePreview.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <Qsci/qsciscintilla.h>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using namespace quiltor;
using Clock = std::chrono::steady_clock;

// The document the writer makes, as the pane holds it: lines ended by line feeds.
class TextTarget final : public conversion::TableTarget {
public:
    explicit TextTarget(const Picture& picture) : picture_(picture) {}
    int PictureWidth() const override { return picture_.Width(); }
    int PictureHeight() const override { return picture_.Height(); }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        picture_.ReadRow(y, firstColumn, out);
    }
    void AddLine(std::string_view line) override { text.append(line).push_back('\n'); }
    void ColumnProgress(int) override {}
    void RowProgress(int) override {}
    std::string TopRowText() override { return "__"; }
    void Finished() override {}

    std::string text;

private:
    const Picture& picture_;
};

// A dialog means the run went wrong (the about document missing, a picture refused): nobody is
// there to answer it.
class NoDialogs final : public ModalRunner {
public:
    int Run(QDialog& dialog) override {
        const auto* box = qobject_cast<QMessageBox*>(&dialog);
        std::fprintf(stderr, "quiltor_bench_window: a dialog came up: %s\n",
                     qPrintable(box != nullptr ? box->text() : dialog.windowTitle()));
        std::exit(1);
    }
};

// Lets the window paint everything that is due, the pane's end included.
void ShowEverything() {
    QApplication::processEvents();
    QApplication::processEvents();
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Report(double seconds, std::uint64_t bytes, long before) {
    std::printf("%.4f %llu %ld %ld\n", seconds, static_cast<unsigned long long>(bytes),
                bench::ResidentPeak() - before, bench::ResidentPeak());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: quiltor_bench_window create|floor|open|preview|start FILE\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiltor"));
    const std::string mode = argv[1];
    const std::string picture = argv[2];
    NoDialogs noDialogs;
    const ScopedModalRunner runner(noDialogs);
    if (mode == "start") {
        // The about document is read from the current folder.
        QDir::setCurrent(QFileInfo(QString::fromStdString(picture)).absolutePath());
        const long before = bench::ResidentNow();
        const auto start = Clock::now();
        ui::Program program;
        program.MainForm.show();
        ShowEverything();
        Report(Since(start), 0, before);
        return 0;
    }
    // The about document lies beside the program.
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    ui::Program program;
    ui::TMainForm& window = program.MainForm;
    window.show();
    ShowEverything();

    if (mode == "preview") {
        PicturePreview preview;
        const long before = bench::ResidentNow();
        const auto start = Clock::now();
        preview.ShowFile(QString::fromStdString(picture));
        while (!preview.ShowsPicture() && Since(start) < 600) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        Report(Since(start), 0, before);
        return preview.ShowsPicture() ? 0 : 1;
    }
    if (mode == "open") {
        const long before = bench::ResidentNow();
        const auto start = Clock::now();
        window.FileDropped(picture);
        window.ImgInput->repaint();
        ShowEverything();
        Report(Since(start), 0, before);
        return 0;
    }

    window.FileDropped(picture);
    ShowEverything();
    if (mode == "create") {
        window.Compress1->trigger();
        const long before = bench::ResidentNow();
        const auto start = Clock::now();
        window.CreateTable1->trigger();
        ShowEverything();
        Report(Since(start), window.MHTML->Lines().TextLength(), before);
        return 0;
    }
    if (mode == "floor") {
        TextTarget target(window.ImgInput->GetPicture());
        conversion::MakePlainTable(target, window.Settings());
        const long before = bench::ResidentNow();
        const auto start = Clock::now();
        window.MHTML->EnterTableMode();
        window.MHTML->SetText(target.text);
        QsciScintilla& editor = *window.MHTML->Editor();
        editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                             static_cast<unsigned long>(target.text.size()));
        ShowEverything();
        Report(Since(start), window.MHTML->Lines().TextLength(), before);
        return 0;
    }
    std::fputs("unknown mode\n", stderr);
    return 2;
}
