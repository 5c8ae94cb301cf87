/*
 * Sets the font, scale and placement of windows. DesignScale converts form measurements to the
 * height of the font in use. FormPlacement filters its form's events: the first Show applies size
 * and position, and a change of frame during that showing applies them once more, after which the
 * user's placement stands.
 */
#include "platform/FormLayout.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quiltor {

namespace {

// The window system's frame around a top-level window; none before the window appears.
QMargins FrameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

} // namespace

QFont FormFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

DesignScale::DesignScale(const QFont& font) : textHeight_(QFontMetrics(font).height()) {}

int DesignScale::operator()(int designPixels) const {
    if (textHeight_ == kDesignTextHeight || textHeight_ <= 0) {
        return designPixels;
    }
    // Adding half the divisor rounds to the nearest pixel: with a text height of 16, 8 becomes
    // (128 + 6) / 13 = 10, where plain division would give 9.
    return (designPixels * textHeight_ + kDesignTextHeight / 2) / kDesignTextHeight;
}

QRect DesignScale::operator()(const QRect& design) const {
    return {(*this)(design.x()), (*this)(design.y()), (*this)(design.width()),
            (*this)(design.height())};
}

FormPlacement::FormPlacement(QWidget& form, QSize outerSize)
    : QObject(&form), form_(form), outerSize_(outerSize) {
    form_.resize(outerSize_);
    form_.installEventFilter(this);
}

bool FormPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &form_) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Show:
        if (stage_ == Stage::NotShown) {
            stage_ = Stage::FirstShowing;
            Apply();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
        if (stage_ == Stage::FirstShowing && FrameMargins(form_) != applied_) {
            Apply();
            // The frame is known now; the user places the window from here on.
            stage_ = Stage::Placed;
        }
        break;
    case QEvent::Hide:
        // A first showing whose frame never changed ends here, so the next Show leaves the window
        // where it was.
        if (stage_ == Stage::FirstShowing) {
            stage_ = Stage::Placed;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FormPlacement::Apply() {
    // Stored before resizing, because resize() and move() can send events straight back into
    // eventFilter, which would call Apply again while the margins differ from applied_.
    applied_ = FrameMargins(form_);
    // An outer size of 400 by 300 with margins 4, 30, 4 and 4 leaves 392 by 266 inside.
    form_.resize(outerSize_.shrunkBy(applied_));
    const QScreen* screen = form_.screen() ? form_.screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        QRect outer(QPoint(0, 0), outerSize_);
        outer.moveCenter(screen->availableGeometry().center());
        // move() places the frame's top-left corner.
        form_.move(outer.topLeft());
    }
}

} // namespace quiltor
