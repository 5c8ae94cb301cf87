/*
 * Passes a table writer's calls straight on to the window's widgets: size and rows come from the
 * picture control, lines go to the text pane and counts to the status panels. It holds references
 * only, so the widgets must outlive it.
 */
#include "ui/WindowTableTarget.h"

#include "document/TextPane.h"
#include "widgets/ImageControl.h"
#include "widgets/StatusPanels.h"

#include <QAction>
#include <QLineEdit>

namespace quiltor::ui {

WindowTableTarget::WindowTableTarget(const ImageControl& picture, document::TextPane& pane,
                                     StatusPanels& panels, QAction& save, const QLineEdit& topRow)
    : picture_(picture), pane_(pane), panels_(panels), save_(save), topRow_(topRow) {}

// The control's size is only ever set to its picture's, so its size and rows are the picture's.
int WindowTableTarget::PictureWidth() const {
    return picture_.Width();
}

int WindowTableTarget::PictureHeight() const {
    return picture_.Height();
}

void WindowTableTarget::ReadRow(int y, int firstColumn, std::span<Colour> out) {
    picture_.GetPicture().ReadRow(y, firstColumn, out);
}

void WindowTableTarget::AddLine(std::string_view line) {
    pane_.Lines().Add(line);
}

// Read from the edit at each call and handed over as UTF-8.
std::string WindowTableTarget::TopRowText() {
    return topRow_.text().toStdString();
}

void WindowTableTarget::ColumnProgress(int column) {
    panels_.SetCounter(kColumnPanel, column);
}

void WindowTableTarget::RowProgress(int row) {
    panels_.SetCounter(kRowPanel, row);
}

// A writer that throws before this call leaves the Save item as it was.
void WindowTableTarget::Finished() {
    save_.setEnabled(true);
}

} // namespace quiltor::ui
