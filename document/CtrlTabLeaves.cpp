#include "document/CtrlTabLeaves.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quiltor::document {

namespace {

bool IsCtrlTab(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) &&
           key.modifiers().testFlag(Qt::ControlModifier);
}

} // namespace

CtrlTabLeaves::CtrlTabLeaves(QWidget& pane) : QObject(&pane), pane_(pane) {}

void CtrlTabLeaves::Watch(QWidget& view) {
    view.installEventFilter(this);
}

bool CtrlTabLeaves::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
        return QObject::eventFilter(watched, event);
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!IsCtrlTab(key)) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // ours, before any shortcut of the window
        return true;
    }
    // A plain Tab or Shift+Tab given to a widget that takes no text moves the focus on, by the
    // window's own focus chain.
    const bool forward = key.key() == Qt::Key_Tab && !key.modifiers().testFlag(Qt::ShiftModifier);
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
    QCoreApplication::sendEvent(&pane_, &tab);
    return true;
}

} // namespace quiltor::document
