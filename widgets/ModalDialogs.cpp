#include "widgets/ModalDialogs.h"

#include "widgets/WindowFrame.h"

#include <QCoreApplication>
#include <QDialog>
#include <QWidget>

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

void PaintUncovered(QWidget& window) {
    // Once the frame is gone, the window system's report of what it uncovered is handled too.
    if (AwaitClosedFrame()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    window.repaint();
}

ScopedModalRunner::ScopedModalRunner(ModalRunner& runner) : previous_(current) {
    current = &runner;
}

ScopedModalRunner::~ScopedModalRunner() {
    current = previous_;
}

} // namespace quiltor
