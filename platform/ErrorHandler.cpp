/*
 * Turns a caught exception into an error box: HandleException has FailureMessage pick the wording
 * and ErrorBoxText finish it, and a line on stderr stands in when that fails.
 */
#include "platform/ErrorHandler.h"

#include "platform/Error.h"
#include "platform/MessageDlg.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace quiltor {

std::string FailureMessage(std::exception_ptr failure) {
    try {
        // Rethrowing lets the catch clauses sort the failure by type. Error and std::bad_alloc
        // both derive from std::exception, so they have to come before it.
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        return std::string(error.message());
    } catch (const std::bad_alloc&) {
        return messages::SystemError(ENOMEM, std::strerror(ENOMEM));
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return std::string(messages::kUnknownFailure);
    }
}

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
