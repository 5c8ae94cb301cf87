/*
 * Keeps two values for a panel: the text that is painted and, optionally, a counter number still
 * waiting to be shown. SetCounter only stores the number; ShowCounters moves waiting numbers into
 * the texts and paints them. Callers finish a run of counting with ShowCounters, since changes
 * after the last clock check otherwise stay unpainted.
 */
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
    // A waiting number would otherwise overwrite the new text at the next ShowCounters.
    counters_.at(index).reset();
    texts_.at(index) = text;
    NameForScreenReaders();
    update();
}

void StatusPanels::SetPanelName(int panel, const QString& name) {
    names_.at(static_cast<std::size_t>(panel)) = name;
    NameForScreenReaders();
}

// Counters running are not read: the name changes when they are shown.
void StatusPanels::NameForScreenReaders() {
    QStringList read;
    for (std::size_t panel = 0; panel < names_.size(); ++panel) {
        if (!names_[panel].isEmpty()) {
            read.append(names_[panel] + QStringLiteral(": ") + texts_[panel]);
        }
    }
    setAccessibleName(read.join(QStringLiteral(", ")));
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
    NameForScreenReaders();
    // Paints at once, where update() would wait for an event loop that is not running during a
    // long count.
    repaint();
}

void StatusPanels::RepaintWhenDue() {
    // The 1024 changes are counted over all panels together, and the count starts again even when
    // no repaint is due yet.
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
        // Panel 2, for example, starts at x = 100 and is 48 wide, which leaves a gap of 2 before
        // panel 3 and 42 for the text.
        const QRect area(panel * kPanelWidth, kGap, kPanelWidth - kGap, height() - kGap);
        qDrawShadePanel(&painter, area, palette(), true, 1);
        const QRect textArea = area.adjusted(kTextMargin, 0, -kTextMargin, 0);
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(texts_[static_cast<std::size_t>(panel)],
                                                  Qt::ElideRight, textArea.width()));
    }
}

} // namespace quiltor
