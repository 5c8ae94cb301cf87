#pragma once

#include <QObject>
#include <functional>
#include <string>

class QWidget;

namespace quiltor {

// Files dropped on the watched widgets: the first local file of a drop is handed to onDrop.
// Drags without files are left to the widgets, so text can still be dragged within an editor.
class FileDrops final : public QObject {
public:
    FileDrops(QObject* parent, std::function<void(const std::string&)> onDrop);

    // Takes drops of files on widget; for a scroll area, watch its viewport, which gets them.
    void Watch(QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const std::string&)> onDrop_;
};

} // namespace quiltor
