#include "widgets/FormLayout.h"

#include "widgets/WindowFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace quiltor {

namespace {

// Pixels per inch of the screen the windows were designed for.
constexpr double kDesignDotsPerInch = 96.0;

// The screen's logical pixels per inch over those the windows were designed for.
double ScreenScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() / kDesignDotsPerInch : 1.0;
}

} // namespace

QFont FormFont() {
    // Liberation Sans has Arial's metrics; 10 pixels high, the captions fit the widths the
    // windows were designed with ("Fill chars:" in 44 pixels, "Netscape & IE 3" in the browser
    // box), as the designed font's did at 11.
    constexpr double kPixelSize = 10;
    QFont font;
    font.setFamilies(
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(static_cast<int>(std::lround(kPixelSize * ScreenScale())));
    return font;
}

DesignScale::DesignScale()
    : textHeight_(static_cast<int>(std::lround(kDesignTextHeight * ScreenScale()))) {}

int DesignScale::operator()(int designPixels) const {
    if (textHeight_ == kDesignTextHeight || textHeight_ <= 0) {
        return designPixels;
    }
    return (designPixels * textHeight_ + kDesignTextHeight / 2) / kDesignTextHeight;
}

QSize DesignScale::operator()(const QSize& design) const {
    return {(*this)(design.width()), (*this)(design.height())};
}

QRect DesignScale::operator()(const QRect& design) const {
    return {(*this)(design.x()), (*this)(design.y()), (*this)(design.width()),
            (*this)(design.height())};
}

FramePlacement::FramePlacement(QWidget& window, std::optional<QSize> outerSize, When when)
    : QObject(&window), window_(window), outerSize_(outerSize), when_(when) {
    if (outerSize_) {
        window_.resize(*outerSize_);
    }
    window_.installEventFilter(this);
}

FramePlacement::~FramePlacement() {
    Settle();
}

namespace {
// The frame the window manager reported last, for a window it has not framed yet: its frames
// differ little from window to window.
std::optional<QMargins> lastReportedFrame;
} // namespace

void FramePlacement::Place() {
    const std::optional<QMargins> frame = ReportedFrame(window_);
    if (frame) {
        lastReportedFrame = frame;
    }
    Apply(frame.value_or(lastReportedFrame.value_or(QMargins())));
    // A window of a size of its own (a message box) may still change its size before it is
    // activated: it is placed again until then.
    if (frame && outerSize_) {
        Settle();
    } else if (!awaitingFrame_) {
        awaitingFrame_ = true;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

bool FramePlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Show:
        if (when_ == When::FirstShowing && !shown_ && !event->spontaneous()) {
            shown_ = true;
            Place();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
        if (awaitingFrame_) {
            PlaceIfFrameKnown();
        }
        break;
    case QEvent::Hide:
        Settle();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool FramePlacement::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (awaitingFrame_ && IsFrameReport(window_, eventType, message)) {
        PlaceIfFrameKnown();
    }
    return false;
}

void FramePlacement::PlaceIfFrameKnown() {
    const std::optional<QMargins> frame = ReportedFrame(window_);
    if (!frame) {
        // A window whose size changed before its frame came (a message box lays itself out
        // after it is first shown) is centred again for that size.
        if (!outerSize_) {
            Apply(applied_);
        }
        return;
    }
    lastReportedFrame = frame;
    if (*frame != applied_ || !outerSize_) {
        Apply(*frame);
    }
    Settle();
}

void FramePlacement::Apply(QMargins frame) {
    applied_ = frame;
    const QSize outer = outerSize_.value_or(window_.size().grownBy(frame));
    QRect outerRect(QPoint(0, 0), outer);
    const QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        outerRect.moveCenter(screen->availableGeometry().center());
    }
    // The window's own area, inside the frame: placed where it is asked for, unlike a move,
    // which Qt works out from the frame it last knew.
    window_.setGeometry(
        QRect(outerRect.topLeft() + QPoint(frame.left(), frame.top()), outer.shrunkBy(frame)));
}

void FramePlacement::Settle() {
    if (awaitingFrame_) {
        awaitingFrame_ = false;
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

} // namespace quiltor
