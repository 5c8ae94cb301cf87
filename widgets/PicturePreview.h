#pragma once

#include <QThread>
#include <QWidget>
#include <atomic>
#include <cstdint>

class QLabel;

namespace quiltor {

// The picture a file holds, scaled down to fit, with its size in pixels; nothing for a file that
// does not load. Pictures load on a thread of their own, so that a very large file never holds
// up the dialog; a newer request overtakes an older one at its next read.
class PicturePreview final : public QWidget {
public:
    explicit PicturePreview(QWidget* parent = nullptr);
    ~PicturePreview() override;

    void ShowFile(const QString& path);

    QString SizeText() const;
    bool ShowsPicture() const;
    // Whether the file asked for last has been looked at: shown, or found to be no picture.
    bool Answered() const { return answered_ == newest_.load(); }

private:
    void Show(std::uint64_t request, const QImage& thumbnail, const QSize& size);

    QLabel* picture_;
    QLabel* size_;
    QThread thread_;
    QObject* loader_;                   // lives in thread_
    std::atomic<std::uint64_t> newest_; // the request that counts
    std::uint64_t answered_ = 0;        // the last request shown, or found to be no picture
};

} // namespace quiltor
