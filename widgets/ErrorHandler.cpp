#include "widgets/ErrorHandler.h"

#include "platform/Error.h"
#include "widgets/MessageDlg.h"

#include <QCoreApplication>
#include <cstdio>

namespace quiltor {

void HandleException(std::exception_ptr failure) noexcept {
    try {
        ShowMessageBox(ErrorBoxText(FailureMessage(failure)), QCoreApplication::applicationName(),
                       QMessageBox::Critical);
    } catch (...) {
        // Not even the box could be shown, memory being short most likely; the program goes on.
        std::fputs("quiltor: a command failed and its message could not be shown\n", stderr);
    }
}

} // namespace quiltor
