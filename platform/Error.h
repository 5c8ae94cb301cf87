#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quiltor {

// Every failure in the program is raised as this one type. It carries the message exactly as the
// user will read it, minus the closing full stop that the error box adds (see ErrorBoxText).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    explicit Error(const char* message) : std::runtime_error(message) {}

    std::string_view message() const noexcept { return what(); }
};

// The text the error box shows for a message: a "." is added to a non-empty message whose last
// character has a code above that of "." (46), so "Cannot open file x.bmp" gains one while
// "Unknown picture file extension (.GIF)" or a message already ending in "." does not.
std::string ErrorBoxText(std::string_view message);

} // namespace quiltor
