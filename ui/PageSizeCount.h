#pragma once

#include "ui/SharedSettings.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class QObject;

namespace quiltor {
class ImageControl;
}

namespace quiltor::ui {

// Counts the bytes of the page for today a choice makes of the window's picture, on a thread of
// its own, so that the window goes on while a large page is counted. A new count cancels the one
// running, and so does Cancel; the answer (the size, or why there is no page) comes on the
// owner's thread, never for a count cancelled.
class PageSizeCount {
public:
    PageSizeCount(QObject& owner, std::function<void(const QString&)> answered);
    ~PageSizeCount();
    PageSizeCount(const PageSizeCount&) = delete;
    PageSizeCount& operator=(const PageSizeCount&) = delete;

    // The picture must stay as it is until the answer comes or the count is cancelled.
    void Start(const ImageControl& picture, const TodayChoice& choice);
    void Cancel();
    // Whether the thread still counts; its answer may be on its way to the owner after.
    bool Running() const { return running_.load(std::memory_order_acquire); }

private:
    QObject& owner_;
    std::function<void(const QString&)> answered_;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::atomic<bool> running_{false};
    std::uint64_t generation_ = 0;
};

// A size in bytes as the dialog shows it: "12,345 bytes".
QString BytesText(std::uint64_t bytes);

} // namespace quiltor::ui
