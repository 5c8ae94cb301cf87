#pragma once

#include "conversion/PictureSource.h"
#include "widgets/ImageControl.h"

namespace quiltor::ui {

// The picture the image control holds, for the page for today's shaping and writer.
class ControlPicture final : public conversion::PictureSource {
public:
    explicit ControlPicture(const ImageControl& control) : control_(control) {}

    int Width() const override { return control_.GetPicture().Width(); }
    int Height() const override { return control_.GetPicture().Height(); }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        control_.GetPicture().ReadRow(y, firstColumn, out);
    }

private:
    const ImageControl& control_;
};

} // namespace quiltor::ui
