// Takes the README's screenshot: the real main window, with a PNG picture of quilt blocks opened
// and its page for today made, grabbed from the screen with its frame. Run by scripts/screenshot
// on a virtual display with a window manager. Given PICTURE, it keeps the picture there, for a
// screenshot of its page in a browser.
//
//   quiltor_screenshot OUTPUT.png [PICTURE.png]
#include "ui/Program.h"
#include "widgets/ModalDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cstdio>

namespace {

// Blocks of two colours in rows, a little like a quilt.
QImage QuiltBlocks() {
    QImage image(96, 72, QImage::Format_RGB32);
    QPainter painter(&image);
    const QColor colours[] = {QColor(0xC0392B), QColor(0xF4D03F), QColor(0x2E86C1),
                              QColor(0x27AE60), QColor(0xF5F5F0), QColor(0x8E44AD)};
    constexpr int kBlock = 24;
    for (int y = 0; y < image.height(); y += kBlock) {
        for (int x = 0; x < image.width(); x += kBlock) {
            const int k = (x / kBlock + 2 * (y / kBlock)) % 6;
            painter.fillRect(x, y, kBlock, kBlock, colours[k]);
            painter.fillRect(x + 6, y + 6, kBlock - 12, kBlock - 12, colours[(k + 3) % 6]);
        }
    }
    return image;
}

// Nobody answers a dialog here.
class NoDialogs final : public quiltor::ModalRunner {
public:
    int Run(QDialog& dialog) override {
        std::fprintf(stderr, "quiltor_screenshot: unexpected dialog %s\n",
                     qPrintable(dialog.windowTitle()));
        std::exit(1);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiltor"));
    if (argc != 2 && argc != 3) {
        std::fputs("usage: quiltor_screenshot OUTPUT.png [PICTURE.png]\n", stderr);
        return 2;
    }
    NoDialogs noDialogs;
    const quiltor::ScopedModalRunner runner(noDialogs);
    const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1]));
    const QString kept =
        argc == 3 ? QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2])) : QString();
    // The about document lies beside the program, and the picture goes into a folder of its own.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    const QString picture = QDir::temp().absoluteFilePath(QStringLiteral("quilt.png"));
    if (!QuiltBlocks().save(picture, "PNG")) {
        return 1;
    }

    quiltor::ui::Program program;
    quiltor::ui::TMainForm& window = program.MainForm;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    window.FileDropped(picture.toStdString());
    program.Settings.Today.on = true;
    window.CreateTable1->trigger();
    // Time for the window manager to frame the window and for everything to paint.
    QTest::qWait(1000);
    const QRect frame = window.frameGeometry();
    const QPixmap shot =
        window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (!kept.isEmpty()) {
        QFile::remove(kept);
        QFile::copy(picture, kept);
    }
    QFile::remove(picture);
    return shot.save(output, "PNG") ? 0 : 1;
}
