#pragma once

#include "widgets/Picture.h"

#include <QWidget>
#include <string>

namespace quiltor {

// An image control: it holds a picture and shows it at its natural size from its top-left
// corner, neither stretched nor centred. Its width and height are its own, set by its owner;
// they may exceed the largest size a widget can take, which then shows the picture's top-left
// part.
class ImageControl final : public QWidget {
public:
    explicit ImageControl(QWidget* parent = nullptr);

    const Picture& GetPicture() const { return picture_; }
    // Replaces the picture with the one in the file (LoadPicture); a picture that is refused
    // leaves the one shown in place.
    void LoadFromFile(const std::string& path);

    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture picture_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace quiltor
