#include "ui/WindowTodayTarget.h"

#include "document/TextPane.h"
#include "ui/WindowTableTarget.h"
#include "widgets/StatusPanels.h"

#include <QAction>
#include <algorithm>
#include <string_view>

namespace quiltor::ui {

WindowTodayTarget::WindowTodayTarget(const ImageControl& picture, document::TextPane& pane,
                                     StatusPanels& panels, QAction& save)
    : picture_(picture), pane_(pane), panels_(panels), save_(save) {}

void WindowTodayTarget::ColumnProgress(int column) {
    panels_.SetCounter(WindowTableTarget::kColumnPanel, column);
}

void WindowTodayTarget::RowProgress(int row) {
    panels_.SetCounter(WindowTableTarget::kRowPanel, row);
}

void WindowTodayTarget::Finished() {
    save_.setEnabled(true);
}

std::span<char> WindowTodayTarget::TextSpace(std::size_t atLeast) {
    // Room for many lines at a time, so that a line is looked through for its end once.
    constexpr std::size_t kRoom = std::size_t{1} << 16;
    if (text_.size() - used_ < atLeast) {
        text_.resize(used_ + std::max(atLeast, kRoom));
    }
    return {text_.data() + used_, text_.size() - used_};
}

// Whole lines go to the pane; a line the writer has not ended yet waits for the rest.
void WindowTodayTarget::TextDone(std::size_t bytes) {
    used_ += bytes;
    const std::string_view text(text_.data(), used_);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
        pane_.Lines().Add(text.substr(start, end - start));
    }
    text_.erase(0, start);
    used_ -= start;
}

} // namespace quiltor::ui
