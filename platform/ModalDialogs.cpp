/*
 * Shows modal dialogs through one replaceable runner, QDialog::exec() by default. Scoped
 * replacements nest, so they must end in reverse order, and their runner must outlive them.
 */
#include "platform/ModalDialogs.h"

#include <QDialog>

namespace quiltor {

namespace {

class ExecRunner final : public ModalRunner {
public:
    int Run(QDialog& dialog) override { return dialog.exec(); }
};

ExecRunner execRunner;
ModalRunner* current = &execRunner;

} // namespace

int ShowModal(QDialog& dialog) {
    return current->Run(dialog);
}

ScopedModalRunner::ScopedModalRunner(ModalRunner& runner) : previous_(current) {
    current = &runner;
}

ScopedModalRunner::~ScopedModalRunner() {
    current = previous_;
}

} // namespace quiltor
