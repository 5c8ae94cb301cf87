#pragma once

#include "conversion/TableTarget.h"
#include "ui/ControlPicture.h"

#include <string>

class QAction;

namespace quiltor {
class StatusPanels;
} // namespace quiltor

namespace quiltor::document {
class TextPane;
}

namespace quiltor::ui {

// The page for today's target in the window: the picture the image control holds; the text,
// UTF-8 with LF line breaks, goes into the pane a line at a time; the status panels count rows;
// the Save item a finished page enables.
class WindowTodayTarget final : public conversion::SavedTextTarget {
public:
    WindowTodayTarget(const ImageControl& picture, document::TextPane& pane, StatusPanels& panels,
                      QAction& save);

    int PictureWidth() const override { return picture_.Width(); }
    int PictureHeight() const override { return picture_.Height(); }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        picture_.ReadRow(y, firstColumn, out);
    }
    std::string TopRowText() override { return {}; }
    void ColumnProgress(int column) override;
    void RowProgress(int row) override;
    void Finished() override;
    std::span<char> TextSpace(std::size_t atLeast) override;
    void TextDone(std::size_t bytes) override;

private:
    ControlPicture picture_;
    document::TextPane& pane_;
    StatusPanels& panels_;
    QAction& save_;
    std::string text_; // the room handed out, after the last line not yet handed on
    std::size_t used_ = 0;
};

} // namespace quiltor::ui
