#pragma once

#include <optional>
#include <span>
#include <string>

namespace quiltor::ui {

// What the window's command line asks: quiltor [PICTURE], or --help, or --version.
struct WindowCommand {
    enum class Action { Run, Help, Version, Usage } action = Action::Run;
    std::optional<std::string> picture; // opened at start, as Open opens it
    std::string error;                  // with Action::Usage
};

WindowCommand ParseWindowArguments(std::span<const char* const> arguments);

std::string WindowHelpText();
std::string WindowVersionText();

} // namespace quiltor::ui
