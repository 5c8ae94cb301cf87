#include "widgets/ImageControl.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace quiltor {

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {}

void ImageControl::LoadFromFile(const std::string& path) {
    Picture loaded = LoadPicture(path);
    picture_ = std::move(loaded);
    update();
}

void ImageControl::SetSize(int width, int height) {
    width_ = width;
    height_ = height;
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
