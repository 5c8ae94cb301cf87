#include "widgets/StatusPanels.h"

#include <QPainter>
#include <qdrawutil.h>

namespace quiltor {

StatusPanels::StatusPanels(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
}

QString StatusPanels::PanelText(int panel) const {
    const auto index = static_cast<std::size_t>(panel);
    const std::optional<int>& counter = counters_.at(index);
    return counter ? QString::number(*counter) : texts_.at(index);
}

void StatusPanels::SetPanelText(int panel, const QString& text) {
    const auto index = static_cast<std::size_t>(panel);
    counters_.at(index).reset();
    texts_.at(index) = text;
    update();
}

void StatusPanels::ShowCounters() {
    for (std::size_t panel = 0; panel < counters_.size(); ++panel) {
        if (counters_[panel]) {
            texts_[panel] = QString::number(*counters_[panel]);
            counters_[panel].reset();
        }
    }
    changesSinceCheck_ = 0;
    lastRepaint_ = Clock::now();
    repaint();
}

void StatusPanels::RepaintWhenDue() {
    changesSinceCheck_ = 0;
    if (Clock::now() - lastRepaint_ >= kRepaintInterval) {
        ShowCounters();
    }
}

void StatusPanels::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    constexpr int kGap = 2;
    constexpr int kTextMargin = 3;
    for (int panel = 0; panel < kPanelCount; ++panel) {
        const QRect area(panel * kPanelWidth, kGap, kPanelWidth - kGap, height() - kGap);
        qDrawShadePanel(&painter, area, palette(), true, 1);
        const QRect textArea = area.adjusted(kTextMargin, 0, -kTextMargin, 0);
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(texts_[static_cast<std::size_t>(panel)],
                                                  Qt::ElideRight, textArea.width()));
    }
}

} // namespace quiltor
