#pragma once

#include <exception>
#include <string>

namespace quiltor {

// The application's one handler for failures: a message box captioned with the application's
// name, with the error icon and one OK button, showing the failure's message by the error box's
// rule (ErrorBoxText). A failure that is not one of ours still gets a message, so that it never
// ends the program: running out of memory reads like the loader's own report of it.
void HandleException(std::exception_ptr failure) noexcept;

// Runs an event handler so that no exception leaves it: Qt's event and signal machinery must
// not be unwound through. Whatever the handler changed before it failed stays changed.
template <typename Handler> void RunGuarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

} // namespace quiltor
