#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

namespace quiltor::document {

// A bar below the text pane's view to find a text in it: Enter and F3 find the next match,
// Shift+Enter and Shift+F3 the one before, Escape closes the bar and hands the keys back to the
// view. The search itself is the pane's; the bar says when there is no match.
class FindBar final : public QWidget {
public:
    // find(text, forward) selects the next match in the view; false when there is none.
    using Find = std::function<bool(const QString& text, bool forward)>;

    FindBar(Find find, QWidget* parent = nullptr);

    // Shows the bar with the text to find selected, ready for typing.
    void Open();
    // The next (or previous) match of the text in the bar; opens the bar when it is empty.
    void FindAgain(bool forward);

    QLineEdit* Field() const { return field_; }
    bool SaysNotFound() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Find find_;
    QLineEdit* field_;
    QLabel* notFound_;
};

} // namespace quiltor::document
