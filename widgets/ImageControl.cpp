#include "widgets/ImageControl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace quiltor {

namespace {

// The control is read as a graphic, named with its picture's size.
QAccessibleInterface* GraphicAccessible(const QString&, QObject* object) {
    if (auto* control = dynamic_cast<ImageControl*>(object)) {
        return new QAccessibleWidget(control, QAccessible::Graphic);
    }
    return nullptr;
}

} // namespace

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(GraphicAccessible);
        return true;
    }();
    static_cast<void>(installed);
    setAccessibleName(QStringLiteral("No picture"));
}

void ImageControl::LoadFromFile(const std::string& path) {
    Picture loaded = LoadPicture(path);
    picture_ = std::move(loaded);
    update();
}

void ImageControl::SetSize(int width, int height) {
    width_ = width;
    height_ = height;
    if (picture_.Width() != 0 || picture_.Height() != 0) {
        setAccessibleName(QStringLiteral("Picture, %1 x %2").arg(width).arg(height));
    }
    resize(std::min(width, QWIDGETSIZE_MAX), std::min(height, QWIDGETSIZE_MAX));
}

void ImageControl::paintEvent(QPaintEvent* event) {
    // Only the exposed part is converted from the picture, so a picture of hundreds of
    // megapixels costs no second copy of itself.
    const QRect part = event->rect().intersected(QRect(0, 0, picture_.Width(), picture_.Height()));
    if (part.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(part.topLeft(), picture_.DisplayPart(part));
}

} // namespace quiltor
