#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quiltor {

// Every failure in the program is raised as this one type. It carries the message exactly as the
// user will read it, minus the closing full stop that the error box adds (see ErrorBoxText), and,
// where it is known, the reason behind it: the system's error number, or a text of its own.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, int systemCode = 0)
        : std::runtime_error(message), systemCode_(systemCode) {}
    explicit Error(const char* message) : std::runtime_error(message) {}
    // A failure whose reason is a text, such as a library's own report.
    static Error Because(const std::string& message, std::string reason) {
        Error error(message);
        error.reason_ = std::move(reason);
        return error;
    }
    // A failure the window tells in its first words, message, and the converter in full words of
    // its own, told: a bitmap too large for the pixel limit is the window's "Win32 Error" still.
    static Error ToldInFull(const std::string& message, std::string told) {
        Error error(message);
        error.told_ = std::move(told);
        return error;
    }

    std::string_view message() const noexcept { return what(); }
    // The errno value behind the failure; 0 when the system gave none.
    int SystemCode() const noexcept { return systemCode_; }
    // Why, as a reader is told it: the reason's text, the system's text for its error number,
    // or nothing.
    std::string Reason() const;
    // What the converter tells in place of the message and its reason; empty where it tells them.
    const std::string& ToldInFull() const { return told_; }

private:
    int systemCode_ = 0;
    std::string reason_;
    std::string told_;
};

// The text the error box shows for a message: a "." is added to a non-empty message whose last
// character has a code above that of "." (46), so "Cannot open file x.bmp" gains one while
// "Unknown picture file extension (.GIF)" or a message already ending in "." does not.
std::string ErrorBoxText(std::string_view message);

// Whether a failure's message is followed by its reason, "(Permission denied)", as the converter
// tells it, or left as the window tells it.
enum class SystemReason { Left, Added };

// The message of any failure, ours or not, before the error box's rule: running out of memory
// reads like the loader's own report of it, and anything else that is not ours gives its own
// text or, without one, a plain notice.
std::string FailureMessage(std::exception_ptr failure, SystemReason reason = SystemReason::Left);

} // namespace quiltor
