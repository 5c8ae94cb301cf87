/*
 * Hands the first local file dropped on a watched widget to a callback, by filtering the widget's
 * drag and drop events.
 */
#include "platform/FileDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace quiltor {

namespace {

QString FirstLocalFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    // Links that are not local are passed over: a web address followed by two files gives the
    // first file.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return {};
}

} // namespace

FileDrops::FileDrops(QObject* parent, std::function<void(const std::string&)> onDrop)
    : QObject(parent), onDrop_(std::move(onDrop)) {}

void FileDrops::Watch(QWidget& widget) {
    widget.setAcceptDrops(true);
    widget.installEventFilter(this);
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // The drag is accepted under the same test as the drop. Without a local file the event
        // goes on to the base filter, and so to the widget.
        if (FirstLocalFile(drag->mimeData()).isEmpty()) {
            break;
        }
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString file = FirstLocalFile(drop->mimeData());
        if (file.isEmpty()) {
            break;
        }
        drop->acceptProposedAction();
        onDrop_(file.toStdString());
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quiltor
