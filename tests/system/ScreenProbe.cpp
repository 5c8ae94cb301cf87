// Looks at the screen for the end-to-end test, which drives the real window from outside, as
// another program would.
//
//   quiltor_screen_probe save FILE.png             the whole screen
//   quiltor_screen_probe share X Y W H RRGGBB      the percentage of that rectangle's pixels
//                                                  that have the colour
//   quiltor_screen_probe selection                 the X11 selection's text, as UTF-8
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fputs("usage: quiltor_screen_probe save FILE.png | share X Y W H RRGGBB | selection\n",
               stderr);
    return 2;
}

QImage Screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

int Share(const QImage& screen, const QRect& area, QRgb colour) {
    int matching = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            matching += (screen.pixel(x, y) & 0xFFFFFF) == colour;
        }
    }
    return static_cast<int>(100LL * matching / (area.width() * area.height()));
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "save") == 0) {
        return Screen().save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    if (argc == 7 && std::strcmp(argv[1], "share") == 0) {
        const QRect area(std::stoi(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]),
                         std::stoi(argv[5]));
        const auto colour = static_cast<QRgb>(std::stoul(argv[6], nullptr, 16));
        const QImage screen = Screen();
        if (area.isEmpty() || !screen.rect().contains(area)) {
            return Usage();
        }
        std::printf("%d\n", Share(screen, area, colour));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "selection") == 0) {
        const QByteArray text = QGuiApplication::clipboard()->text(QClipboard::Selection).toUtf8();
        std::fwrite(text.data(), 1, static_cast<std::size_t>(text.size()), stdout);
        return 0;
    }
    return Usage();
}
