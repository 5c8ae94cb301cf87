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
//   quiltor_bench_window bare ABOUT       the floor for start-up: a bare Qt main window and
//                                         hidden dialogs with the same widgets, ABOUT's
//                                         formatted text in its text view
//
// Each prints one line: seconds, bytes of text (0 for open), memory grown at most in bytes, and
// the peak resident memory of the process in bytes. bench/window-vs-floor and bench/open-large
// run them interleaved and report medians.
#include "bench/Memory.h"
#include "conversion/TableWriters.h"
#include "document/RichTextQt.h"
#include "document/TextPane.h"
#include "rtf/RichText.h"
#include "ui/Program.h"
#include "widgets/ImageControl.h"
#include "widgets/ModalDialogs.h"
#include "widgets/PicturePreview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextEdit>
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

// A main window of Qt's own widgets alone, as the program's has them: four menus of its items, a
// picture pane, the editor component and a rich-text view stacked, four status panels; and the
// two dialogs' controls, hidden.
struct BareWindow {
    QMainWindow window;
    QDialog options;
    QDialog today;

    explicit BareWindow(const QString& aboutFile) {
        const char* menus[][5] = {
            {"&File", "&Open BMP ...", "&Save HTML ...", "&Close", nullptr},
            {"&Go!", "&Create Table", "Show in &Browser", "C&lear HTML-code", nullptr},
            {"&Options", "&Browser and Field values ...", "&Compress",
             "&Page for today's browsers ...", nullptr},
            {"&Info", "&File info", "&About", nullptr, nullptr}};
        for (const auto& items : menus) {
            QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(items[0]));
            for (int i = 1; i < 5 && items[i] != nullptr; ++i) {
                menu->addAction(QString::fromUtf8(items[i]));
            }
        }
        auto* picture = new QScrollArea;
        auto* image = new QWidget;
        image->setFixedSize(105, 105);
        picture->setWidget(image);
        auto* views = new QStackedWidget;
        views->addWidget(new QsciScintilla);
        // The about document, as the same formatted text: fonts found and text laid out cost the
        // same in both.
        QFile about(aboutFile);
        about.open(QIODevice::ReadOnly);
        auto* aboutView = new QTextEdit;
        aboutView->setReadOnly(true);
        ToTextDocument(ReadRtf(about.readAll().toStdString()), *aboutView->document());
        views->addWidget(aboutView);
        views->setCurrentIndex(1);
        auto* splitter = new QSplitter;
        splitter->addWidget(picture);
        splitter->addWidget(views);
        window.setCentralWidget(splitter);
        for (int panel = 0; panel < 4; ++panel) {
            window.statusBar()->addWidget(new QLabel(QStringLiteral("0")));
        }
        window.resize(544, 375);
        AddOptionsControls();
        AddTodayControls();
    }

private:
    void AddOptionsControls() {
        auto* form = new QFormLayout(&options);
        form->addRow(QStringLiteral("Field"), new QLineEdit);
        form->addRow(QStringLiteral("Browser"), new QComboBox);
        form->addRow(QStringLiteral("Top row"), new QLineEdit);
        form->addRow(new QPushButton(QStringLiteral("OK")));
    }
    void AddTodayControls() {
        auto* form = new QFormLayout(&today);
        for (int i = 0; i < 4; ++i) {
            form->addRow(new QCheckBox(QStringLiteral("Check")));
        }
        form->addRow(QStringLiteral("Size"), new QComboBox);
        form->addRow(QStringLiteral("Budget"), new QComboBox);
        for (int i = 0; i < 4; ++i) {
            form->addRow(QStringLiteral("Number"), new QSpinBox);
        }
        form->addRow(QStringLiteral("Scale"), new QDoubleSpinBox);
        form->addRow(QStringLiteral("Page size"), new QPushButton(QStringLiteral("Count")));
        form->addRow(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    }
};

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
        std::fputs("usage: quiltor_bench_window create|floor|open|preview|start|bare FILE\n",
                   stderr);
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
    if (mode == "bare") {
        const long before = bench::ResidentNow();
        const auto start = Clock::now();
        BareWindow bare(QString::fromStdString(picture));
        bare.window.show();
        ShowEverything();
        Report(Since(start), 0, before);
        return 0;
    }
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
