#include "widgets/FileDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <string>

namespace quiltor {

namespace {

// The path of the first local file a drop holds, as the bytes the file system knows it by: a name
// that is not UTF-8 stays as it is, where a QString would put U+FFFD in its place.
std::string FirstLocalFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                .toStdString();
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
        if (FirstLocalFile(drag->mimeData()).empty()) {
            break;
        }
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::string file = FirstLocalFile(drop->mimeData());
        if (file.empty()) {
            break;
        }
        drop->acceptProposedAction();
        onDrop_(file);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quiltor
