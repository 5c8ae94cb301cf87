/*
 * Loads a picture's thumbnail and pixel size on a second thread and shows both in two labels.
 * ShowFile raises newest_ and posts a load to loader_; the load posts its result back to Show on
 * the widget's own thread. The number taken from newest_ travels with the load, and whatever no
 * longer matches newest_ is dropped. The labels and answered_ are touched only on the widget's
 * thread, while newest_ is atomic because both threads read it.
 */
#include "widgets/PicturePreview.h"

#include "platform/ByteSource.h"
#include "widgets/FormLayout.h"
#include "widgets/Picture.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace quiltor {

namespace {

// In design pixels.
constexpr int kPictureSide = 150;

// A file whose reads stop once a newer request has come.
class OvertakableSource final : public ByteSource {
public:
    struct Overtaken {};

    OvertakableSource(const std::string& path, const std::atomic<std::uint64_t>& newest,
                      std::uint64_t request)
        : file_(path), newest_(newest), request_(request) {}

    std::uint64_t Size() const override { return file_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> out) override {
        // Relaxed order is enough: only the number itself is compared, and no other data is handed
        // over through it.
        if (newest_.load(std::memory_order_relaxed) != request_) {
            throw Overtaken{};
        }
        return file_.ReadAt(offset, out);
    }

private:
    FileSource file_;
    const std::atomic<std::uint64_t>& newest_;
    std::uint64_t request_;
};

} // namespace

PicturePreview::PicturePreview(QWidget* parent)
    : QWidget(parent), picture_(new QLabel(this)), size_(new QLabel(this)), loader_(new QObject),
      newest_(0) {
    picture_->setFixedSize(DesignScale()(QSize(kPictureSide, kPictureSide)));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFrameShape(QFrame::StyledPanel);
    size_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture_);
    layout->addWidget(size_);
    layout->addStretch();

    // An object with a parent cannot be moved to another thread, so loader_ is created without one
    // and is deleted when its thread finishes.
    loader_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, loader_, &QObject::deleteLater);
    thread_.start(QThread::LowPriority);
}

PicturePreview::~PicturePreview() {
    // Whatever is being loaded stops at its next read.
    newest_.fetch_add(1);
    thread_.quit();
    thread_.wait();
}

void PicturePreview::ShowFile(const QString& path) {
    const std::uint64_t request = newest_.fetch_add(1) + 1;
    picture_->clear();
    size_->clear();
    if (path.isEmpty()) {
        answered_ = request;
        return;
    }
    // The destructor waits for the loader, so the preview outlives every load it asked for.
    QMetaObject::invokeMethod(
        loader_,
        [this, request, file = path.toStdString(), side = picture_->size()] {
            // Loads queue up behind a running one: if requests 2 and 3 come during 1, request 2
            // ends here without opening its file.
            if (newest_.load() != request) {
                return;
            }
            QImage thumbnail;
            QSize size;
            try {
                OvertakableSource source(file, newest_, request);
                const PictureThumbnail loaded = LoadThumbnail(file, source, side);
                thumbnail = loaded.thumbnail;
                size = loaded.size;
            } catch (const OvertakableSource::Overtaken&) {
                return;
            } catch (...) {
                // Not a picture: nothing to show, which is an answer too.
            }
            // A request that came after the last read, say during decoding, has not been noticed
            // yet.
            if (newest_.load() != request) {
                return;
            }
            QMetaObject::invokeMethod(
                this, [this, request, thumbnail, size] { Show(request, thumbnail, size); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void PicturePreview::Show(std::uint64_t request, const QImage& thumbnail, const QSize& size) {
    // A newer ShowFile may have run while this result waited in the event queue.
    if (newest_.load() != request) {
        return;
    }
    // Set before the size is tested, so that a failed load, which arrives with the invalid default
    // QSize, also counts as answered.
    answered_ = request;
    if (!size.isValid()) {
        return; // no picture
    }
    // The thumbnail crosses threads as a QImage and becomes a QPixmap only here, since pixmaps
    // belong to the GUI thread.
    picture_->setPixmap(QPixmap::fromImage(thumbnail));
    size_->setText(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
}

QString PicturePreview::SizeText() const {
    return size_->text();
}

bool PicturePreview::ShowsPicture() const {
    return !picture_->pixmap().isNull() || !size_->text().isEmpty();
}

} // namespace quiltor
