#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <optional>

class QFont;
class QWidget;

namespace quiltor {

// The windows' font: a sans-serif font whose captions fit the widths they were designed for.
QFont FormFont();

// Positions and sizes as a form description gives them, for a screen of 96 pixels per inch on
// which the windows' text is 13 pixels high; on a screen where it is higher or lower they scale
// by that height over 13, as the windows' controls do.
class DesignScale {
public:
    DesignScale(); // for the screen the windows are on
    explicit DesignScale(int textHeight) : textHeight_(textHeight) {}

    int operator()(int designPixels) const;
    QSize operator()(const QSize& design) const;
    QRect operator()(const QRect& design) const;

private:
    static constexpr int kDesignTextHeight = 13;
    int textHeight_;
};

// Puts a top-level window at the centre of its screen with its frame, giving the frame an outer
// size where one is asked for. The frame is known only once the window manager has framed the
// window, after it appeared: until then the window is placed as if it had none, and placed again
// as soon as the frame is reported. From then on the user places the window, and a move sticks.
class FramePlacement final : public QObject, private QAbstractNativeEventFilter {
public:
    // Forms are placed at their first showing; later showings keep the place where they were
    // hidden. Message boxes are placed on request, once their own size is known.
    enum class When { FirstShowing, OnRequest };

    FramePlacement(QWidget& window, std::optional<QSize> outerSize, When when);
    ~FramePlacement() override;

    void Place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void PlaceIfFrameKnown();
    void Apply(QMargins frame);
    void Settle();

    QWidget& window_;
    std::optional<QSize> outerSize_;
    When when_;
    bool shown_ = false;
    bool awaitingFrame_ = false;
    QMargins applied_;
};

} // namespace quiltor
