#pragma once

#include "widgets/ModalDialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quiltor::test {

// Answers the program's modal dialogs in place of a user, in the order the test queued its
// answers, and notes what each message box showed. Error boxes, which offer nothing but OK, are
// answered at once and kept until the test takes them. A dialog nobody answered fails the test
// and is cancelled.
class ScriptedDialogs final : public ModalRunner {
public:
    // What a message box showed.
    struct Box {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton escapeButton;
    };

    ScriptedDialogs() : scope_(*this) {}

    int Run(QDialog& dialog) override {
        ++shown;
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            if (box->icon() == QMessageBox::Critical) {
                errors.push_back(Describe(*box));
                return QMessageBox::Ok;
            }
            boxes.push_back(Describe(*box));
        }
        if (answers_.empty()) {
            ADD_FAILURE() << "an unexpected dialog: " << dialog.windowTitle().toStdString()
                          << (boxes.empty() ? "" : " " + boxes.back().text.toStdString());
            return QDialog::Rejected;
        }
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        return answer(dialog);
    }

    // Any answer: the function gets the dialog and returns its result.
    void Then(std::function<int(QDialog&)> answer) { answers_.push_back(std::move(answer)); }
    // A message box answered with a button.
    void Press(QMessageBox::StandardButton button) {
        Then([button](QDialog&) { return static_cast<int>(button); });
    }
    // A file dialog answered with a path, or cancelled.
    void Choose(const std::string& path) {
        Then([path](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            files.selectFile(QString::fromStdString(path));
            return static_cast<int>(QDialog::Accepted);
        });
    }
    void Cancel() {
        Then([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    }

    bool AllAnswered() const { return answers_.empty(); }

    // The oldest error box not yet taken; a caption of "(none)" when there is none.
    Box TakeError() {
        if (errors.empty()) {
            return {"(none)", {}, QMessageBox::NoIcon, {}, {}, {}};
        }
        Box error = errors.front();
        errors.pop_front();
        return error;
    }

    std::vector<Box> boxes; // answered by the test
    std::deque<Box> errors; // answered with OK
    int shown = 0;

private:
    static QMessageBox::StandardButton ButtonOf(const QMessageBox& box, QAbstractButton* button) {
        return button == nullptr ? QMessageBox::NoButton : box.standardButton(button);
    }
    static Box Describe(QMessageBox& box) {
        return {box.windowTitle(),
                box.text(),
                box.icon(),
                box.standardButtons(),
                ButtonOf(box, box.defaultButton()),
                ButtonOf(box, box.escapeButton())};
    }

    std::deque<std::function<int(QDialog&)>> answers_;
    ScopedModalRunner scope_;
};

} // namespace quiltor::test
