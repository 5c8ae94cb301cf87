#include "widgets/MessageDlg.h"

#include "widgets/FormLayout.h"
#include "widgets/ModalDialogs.h"
#include "widgets/WindowFrame.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

namespace quiltor {

namespace {

// A message box that places itself at the centre of its screen, frame and all, once its size is
// known.
class CentredMessageBox final : public QMessageBox {
public:
    CentredMessageBox(Icon icon, const QString& caption, const QString& text,
                      StandardButtons buttons)
        : QMessageBox(icon, caption, text, buttons),
          placement_(*this, std::nullopt, FramePlacement::When::OnRequest) {
        connect(this, &QMessageBox::buttonClicked, this, [this] { NoteClosingFrame(*this); });
    }

protected:
    // A Yes/No question has no Escape and no close box: only Yes or No answers it. Qt would take
    // No for either, and No is not "leave things as they are" (Create Table appends a page).
    bool Question() const { return button(Yes) != nullptr && button(No) != nullptr; }
    void keyPressEvent(QKeyEvent* event) override {
        if (Question() && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    // The window manager's frame outlasts the box a moment; it is noted while the box is still
    // in it, before an answer (a button, Enter, Escape or the close box) hides the box.
    void closeEvent(QCloseEvent* event) override {
        if (Question()) {
            event->ignore();
            return;
        }
        NoteClosingFrame(*this);
        QMessageBox::closeEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!event->spontaneous()) {
            placement_.Place();
        }
    }

private:
    FramePlacement placement_;
};

// Every kind of line break as one line feed.
QString DisplayText(std::string_view text) {
    QString display = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    display.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    display.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    display.replace(u'\r', u'\n');
    return display;
}

QMessageBox::StandardButton RunBox(std::string_view text, const QString& caption,
                                   QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
    CentredMessageBox box(icon, caption, DisplayText(text), buttons);
    box.setTextFormat(Qt::PlainText);
    const bool hasYes = buttons.testFlag(QMessageBox::Yes);
    const bool hasNo = buttons.testFlag(QMessageBox::No);
    box.setDefaultButton(hasYes ? QMessageBox::Yes : QMessageBox::Ok);
    box.setEscapeButton(box.button(hasNo ? QMessageBox::No : QMessageBox::Ok));
    const int result = ShowModal(box);
    // exec() answers with the button; a runner may as well.
    return static_cast<QMessageBox::StandardButton>(result);
}

struct TypeLook {
    const char* caption;
    QMessageBox::Icon icon;
};

TypeLook LookOf(MsgDlgType type) {
    if (type == MsgDlgType::Information) {
        return {"Information", QMessageBox::Information};
    }
    return {"Confirm", QMessageBox::Question};
}

} // namespace

QMessageBox::StandardButton MessageDlg(std::string_view text, MsgDlgType type,
                                       QMessageBox::StandardButtons buttons) {
    const TypeLook look = LookOf(type);
    return RunBox(text, QString::fromLatin1(look.caption), look.icon, buttons);
}

void ShowMessageBox(std::string_view text, const QString& caption, QMessageBox::Icon icon) {
    RunBox(text, caption, icon, QMessageBox::Ok);
}

} // namespace quiltor
