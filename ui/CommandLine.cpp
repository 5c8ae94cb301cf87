/*
 * Turns the window's command line into a WindowCommand and supplies the texts for --help and
 * --version. The parser prints nothing and opens nothing; it reports what was asked for the caller
 * to act on. Arguments are read left to right, and the first that settles the outcome ends the
 * reading, so a --help after an unknown option is not reached.
 */
#include "ui/CommandLine.h"

#include <string_view>

#ifndef QUILTOR_VERSION
#define QUILTOR_VERSION "unknown"
#endif

namespace quiltor::ui {

WindowCommand ParseWindowArguments(std::span<const char* const> arguments) {
    WindowCommand command;
    const auto usage = [&command](std::string error) {
        command.action = WindowCommand::Action::Usage;
        command.error = std::move(error);
        return command;
    };
    bool optionsEnded = false;
    // The first argument is the program's name; an empty span has none to skip.
    for (const std::string_view argument : arguments.subspan(arguments.empty() ? 0 : 1)) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            command.action = WindowCommand::Action::Help;
            return command;
        } else if (!optionsEnded && argument == "--version") {
            command.action = WindowCommand::Action::Version;
            return command;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            return usage("unknown option '" + std::string(argument) + "'");
        } else if (command.picture) {
            return usage("one picture at a time");
        } else {
            // A lone "-" arrives here too, as does "-a.png" after "--".
            command.picture = std::string(argument);
        }
    }
    return command;
}

std::string WindowHelpText() {
    return R"(Usage: quiltor [PICTURE]
Shows a picture (.bmp, .png, .jpg, .gif, .webp, or an icon or metafile) and turns it into an
HTML page whose body is a borderless table of coloured cells, to read, edit and save. PICTURE
is opened at start, as File > Open opens it.

  -h, --help     show this text
      --version  show the version

quiltor-convert does the same without a window (man quiltor-convert).
)";
}

std::string WindowVersionText() {
    return std::string("quiltor ") + QUILTOR_VERSION + "\n";
}

} // namespace quiltor::ui
