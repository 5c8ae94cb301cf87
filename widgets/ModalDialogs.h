#pragma once

class QDialog;
class QWidget;

namespace quiltor {

// Shows a dialog modally until it is closed and returns its result. The program shows every
// modal dialog (message boxes, file dialogs, the options dialog) through ShowModal, so that a
// test can put a runner of its own in place and answer the dialogs itself.
class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    virtual int Run(QDialog& dialog) = 0;
};

// Runs dialog with the runner in place: by default QDialog::exec().
int ShowModal(QDialog& dialog);

// Paints a window whole once the window manager has taken away the frame of the message box
// closed last: for work that takes no events for a while, which would otherwise leave the box's
// picture on the window until it ends. No input is taken meanwhile.
void PaintUncovered(QWidget& window);

// Puts a runner in place for as long as this object lives.
class ScopedModalRunner {
public:
    explicit ScopedModalRunner(ModalRunner& runner);
    ~ScopedModalRunner();
    ScopedModalRunner(const ScopedModalRunner&) = delete;
    ScopedModalRunner& operator=(const ScopedModalRunner&) = delete;

private:
    ModalRunner* previous_;
};

} // namespace quiltor
