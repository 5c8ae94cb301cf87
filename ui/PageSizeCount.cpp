#include "ui/PageSizeCount.h"

#include "conversion/ByteCounter.h"
#include "conversion/PageShaping.h"
#include "platform/Error.h"
#include "ui/ControlPicture.h"

#include <QLocale>
#include <QMetaObject>
#include <QObject>
#include <new>

namespace quiltor::ui {

namespace {

// The size of the page, or why there is none; nothing when the count was cancelled.
std::optional<QString> CountPage(const ImageControl& picture, const TodayChoice& choice,
                                 const std::atomic<bool>& cancelled) {
    try {
        ControlPicture source(picture);
        conversion::ByteCounter counter(source, UINT64_MAX, &cancelled);
        conversion::WriteShapedTodayPage(counter, choice.page, choice.shaping);
        return BytesText(counter.Bytes());
    } catch (const conversion::ByteCounter::Cancelled&) {
        return std::nullopt;
    } catch (const Error& error) {
        return QString::fromStdString(error.what());
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Not enough memory to count the page");
    }
}

} // namespace

QString BytesText(std::uint64_t bytes) {
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(bytes)) +
           QStringLiteral(" bytes");
}

PageSizeCount::PageSizeCount(QObject& owner, std::function<void(const QString&)> answered)
    : owner_(owner), answered_(std::move(answered)) {}

PageSizeCount::~PageSizeCount() {
    Cancel();
}

void PageSizeCount::Start(const ImageControl& picture, const TodayChoice& choice) {
    Cancel();
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    const std::uint64_t generation = ++generation_;
    running_.store(true, std::memory_order_release);
    thread_ = std::thread([this, &picture, choice, cancelled = cancelled_, generation] {
        const std::optional<QString> answer = CountPage(picture, choice, *cancelled);
        if (!answer) {
            running_.store(false, std::memory_order_release);
            return;
        }
        // Handed to the owner's thread; a count cancelled meanwhile is not told.
        QMetaObject::invokeMethod(
            &owner_,
            [this, generation, text = *answer] {
                if (generation == generation_) {
                    answered_(text);
                }
            },
            Qt::QueuedConnection);
        running_.store(false, std::memory_order_release);
    });
}

// The counter looks at the flag every few kilobytes of the page and at every row it reads, so the
// wait for the thread is short.
void PageSizeCount::Cancel() {
    ++generation_;
    if (cancelled_) {
        cancelled_->store(true, std::memory_order_relaxed);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace quiltor::ui
