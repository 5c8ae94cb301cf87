#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QFont;
class QWidget;

namespace quiltor {

// The windows' font: a sans-serif font 11 pixels high.
QFont FormFont();

// Positions and sizes as a form description gives them, for a font whose text is 13 pixels high;
// with another text height they scale by that height over 13, as the windows' controls do.
class DesignScale {
public:
    explicit DesignScale(const QFont& font);
    explicit DesignScale(int textHeight) : textHeight_(textHeight) {}

    int operator()(int designPixels) const;
    QRect operator()(const QRect& design) const;

private:
    static constexpr int kDesignTextHeight = 13;
    int textHeight_;
};

// Gives a top-level window its outer size, frame included where the window system reports one,
// and centres it on the screen when it is first shown; later showings keep the place where it
// was hidden. Window systems report the frame only after the window appears, so during the
// first showing size and place are set again when the frame becomes known.
class FormPlacement final : public QObject {
public:
    FormPlacement(QWidget& form, QSize outerSize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();

    QWidget& form_;
    QSize outerSize_;
    QMargins applied_;
    enum class Stage { NotShown, FirstShowing, Placed } stage_ = Stage::NotShown;
};

} // namespace quiltor
