#pragma once

#include "conversion/TableTarget.h"

class QAction;
class QLineEdit;

namespace quiltor {
class ImageControl;
class StatusPanels;
} // namespace quiltor

namespace quiltor::document {
class TextPane;
}

namespace quiltor::ui {

// The table writers' target in the window: the picture the image control holds, the text pane
// the lines go into, the status panels that count columns and rows, the Save item a finished
// table enables, and the options dialog's edit that holds the top-row text.
class WindowTableTarget final : public conversion::TableTarget {
public:
    WindowTableTarget(const ImageControl& picture, document::TextPane& pane, StatusPanels& panels,
                      QAction& save, const QLineEdit& topRow);

    int PictureWidth() const override;
    int PictureHeight() const override;
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override;
    void AddLine(std::string_view line) override;
    std::string TopRowText() override;
    void ColumnProgress(int column) override;
    void RowProgress(int row) override;
    void Finished() override;

    static constexpr int kColumnPanel = 0;
    static constexpr int kRowPanel = 1;

private:
    const ImageControl& picture_;
    document::TextPane& pane_;
    StatusPanels& panels_;
    QAction& save_;
    const QLineEdit& topRow_;
};

} // namespace quiltor::ui
