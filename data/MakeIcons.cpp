// Draws Quiltor's icon, a quilt of coloured cells, as SVG and as PNG files of the sizes asked for.
//
//   quiltor_make_icons FOLDER SIZE...    writes FOLDER/quiltor.svg and FOLDER/quiltor-SIZE.png
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kGrid = 4;
constexpr int kUnits = 64; // the drawing's own size
constexpr int kMargin = 4;
// Whole units: (64 - 2 * 4) / 4 = 14. The division leaves no remainder, so the quilt fills the
// space between the margins exactly; a grid size that does not divide it would leave the quilt off
// centre.
constexpr int kCell = (kUnits - 2 * kMargin) / kGrid;
constexpr int kGap = 1;
constexpr const char* kColours[kGrid][kGrid] = {
    {"#d94f3d", "#f2a93b", "#f2d13b", "#6fbf4a"},
    {"#f2a93b", "#f2d13b", "#6fbf4a", "#3ba6d9"},
    {"#f2d13b", "#6fbf4a", "#3ba6d9", "#5a5fd1"},
    {"#6fbf4a", "#3ba6d9", "#5a5fd1", "#a14fc4"},
};

// The gap is taken off each side, so neighbouring cells stand two units apart. Row 0, column 1
// gives x = 4 + 14 + 1 = 19, y = 5 and a side of 12. Both drawings take their cells from here,
// which keeps them alike.
QRectF Cell(int row, int column) {
    return QRectF(kMargin + column * kCell + kGap, kMargin + row * kCell + kGap, kCell - 2 * kGap,
                  kCell - 2 * kGap);
}

QString Svg() {
    // Each arg() fills the lowest-numbered marker still left, wherever it occurs, so the calls
    // must keep this order: 64 for %1, 2 for %2, 60 for %3.
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                 "height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
                                 "  <rect x=\"%2\" y=\"%2\" width=\"%3\" height=\"%3\" rx=\"4\" "
                                 "fill=\"#2b2b2b\"/>\n")
                      .arg(kUnits)
                      .arg(kMargin - 2)
                      .arg(kUnits - 2 * (kMargin - 2));
    for (int row = 0; row < kGrid; ++row) {
        for (int column = 0; column < kGrid; ++column) {
            const QRectF cell = Cell(row, column);
            svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" "
                                  "fill=\"%4\"/>\n")
                       .arg(cell.x())
                       .arg(cell.y())
                       .arg(cell.width())
                       .arg(kColours[row][column]);
        }
    }
    return svg + "</svg>\n";
}

QImage Png(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; the part outside the rounded square is never painted
    // and stays transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are in the drawing's units: at size 32 the scale is 0.5 and a
    // 12-unit cell covers 6 pixels.
    painter.scale(static_cast<double>(size) / kUnits, static_cast<double>(size) / kUnits);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor("#2b2b2b"));
    const double edge = kMargin - 2;
    painter.drawRoundedRect(QRectF(edge, edge, kUnits - 2 * edge, kUnits - 2 * edge), 4, 4);
    for (int row = 0; row < kGrid; ++row) {
        for (int column = 0; column < kGrid; ++column) {
            painter.setBrush(QColor(kColours[row][column]));
            painter.drawRect(Cell(row, column));
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: quiltor_make_icons FOLDER SIZE...\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QFile svg(folder + "/quiltor.svg");
    if (!svg.open(QIODevice::WriteOnly) || svg.write(Svg().toUtf8()) < 0) {
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        // atoi gives 0 for text that is no number, which is refused here before an image is made.
        // The first failure ends the run, leaving the files already written.
        if (size <= 0 || !Png(size).save(folder + QStringLiteral("/quiltor-%1.png").arg(size))) {
            return 1;
        }
    }
    return 0;
}
