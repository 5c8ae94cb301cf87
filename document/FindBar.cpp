/*
 * Holds a search field and a "Not found" label, and passes the field's text to the find_ callback,
 * whose answer decides whether the label shows. Keys that the field does not use itself arrive in
 * keyPressEvent, which searches, closes the bar or passes them on.
 */
#include "document/FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace quiltor::document {

FindBar::FindBar(Find find, QWidget* parent)
    : QWidget(parent), find_(std::move(find)), field_(new QLineEdit(this)),
      notFound_(new QLabel(tr("Not found"), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* caption = new QLabel(tr("Find:"), this);
    caption->setBuddy(field_);
    layout->addWidget(caption);
    layout->addWidget(field_, 1);
    layout->addWidget(notFound_);
    notFound_->hide();
    // The label speaks of the text last searched for, so it goes as soon as the user types
    // another.
    connect(field_, &QLineEdit::textEdited, this, [this] { notFound_->hide(); });
    hide();
}

void FindBar::Open() {
    show();
    field_->selectAll();
    field_->setFocus();
}

void FindBar::FindAgain(bool forward) {
    // The callback is never given an empty text.
    if (field_->text().isEmpty()) {
        Open();
        return;
    }
    notFound_->setVisible(!find_(field_->text(), forward));
}

bool FindBar::SaysNotFound() const {
    // This is false while the bar itself is hidden, even after a failed search.
    return notFound_->isVisible();
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FindAgain(!(event->modifiers() & Qt::ShiftModifier));
        return;
    case Qt::Key_Escape:
        hide();
        // The view that shows the text takes the keys again.
        if (QWidget* view = parentWidget()) {
            view->setFocus();
        }
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace quiltor::document
