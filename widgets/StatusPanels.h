#pragma once

#include <QStatusBar>
#include <QString>
#include <array>
#include <chrono>
#include <optional>

namespace quiltor {

// A status bar of fixed panels, each 50 pixels wide, showing a short text.
class StatusPanels final : public QStatusBar {
public:
    static constexpr int kPanelCount = 5;
    static constexpr int kPanelWidth = 50;

    explicit StatusPanels(QWidget* parent = nullptr);

    // The panel's text as it is, or will be once a pending counter is shown.
    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString& text);
    // What a panel shows, for a screen reader, which reads the bar as "Name: text" of each named
    // panel; a panel without a name is not read.
    void SetPanelName(int panel, const QString& name);

    // A counter that may change millions of times a second while the program takes no events:
    // the number is kept and the bar repainted with it about every 30 ms. ShowCounters puts
    // the last numbers into their panels at once.
    void SetCounter(int panel, int value) {
        counters_.at(static_cast<std::size_t>(panel)) = value;
        if (++changesSinceCheck_ >= kChangesPerClockCheck) {
            RepaintWhenDue();
        }
    }
    void ShowCounters();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    using Clock = std::chrono::steady_clock;
    // Reading the clock costs more than a change of a counter, so it is read only so often.
    static constexpr int kChangesPerClockCheck = 1024;
    static constexpr Clock::duration kRepaintInterval = std::chrono::milliseconds(30);

    void RepaintWhenDue();
    void NameForScreenReaders();

    std::array<QString, kPanelCount> texts_;
    std::array<QString, kPanelCount> names_;
    std::array<std::optional<int>, kPanelCount> counters_;
    int changesSinceCheck_ = 0;
    Clock::time_point lastRepaint_{};
};

} // namespace quiltor
