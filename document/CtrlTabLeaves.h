#pragma once

#include <QObject>

class QWidget;

namespace quiltor::document {

// Ctrl+Tab and Ctrl+Shift+Tab move the keyboard focus on from a view where Tab is text (it
// indents the page), to the next or the previous control of the window, as GTK's text views do.
// Watches the views it is installed on; the focus moves from pane, their common parent.
class CtrlTabLeaves final : public QObject {
public:
    explicit CtrlTabLeaves(QWidget& pane);
    void Watch(QWidget& view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& pane_;
};

} // namespace quiltor::document
