#include "cli/Converter.h"

#include <algorithm>
#include <string_view>

#ifndef QUILTOR_VERSION
#define QUILTOR_VERSION "unknown"
#endif

namespace quiltor::cli {

namespace {

// The options that take a value, as the next argument or after "=".
void SetValue(Options& options, std::string_view name, std::string value) {
    if (name == "--fill") {
        options.fill = std::move(value);
    } else if (name == "--top-row") {
        options.topRow = std::move(value);
    } else if (name == "--name") {
        options.name = std::move(value);
    } else if (name == "-o") {
        options.output = std::move(value);
    }
}

bool TakesValue(std::string_view name) {
    return name == "--fill" || name == "--top-row" || name == "--name" || name == "-o" ||
           name == "--browser";
}

// What the options ask of the pictures together.
std::string CheckPictures(const Options& options) {
    if (options.pictures.empty()) {
        return "no picture given";
    }
    if (options.output && options.pictures.size() > 1) {
        return "-o takes one picture only";
    }
    if (options.name && options.pictures.size() > 1) {
        return "--name takes one picture only";
    }
    if (std::count(options.pictures.begin(), options.pictures.end(), "-") > 1) {
        return "standard input can be read once";
    }
    return "";
}

} // namespace

Command ParseArguments(std::span<const char* const> arguments) {
    Command command;
    Options& options = command.options;
    const auto usage = [&command](std::string error) {
        command.action = Command::Action::Usage;
        command.error = std::move(error);
        return command;
    };
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            options.pictures.emplace_back(argument);
            continue;
        }
        const auto equals = argument.starts_with("--") ? argument.find('=') : argument.npos;
        const std::string_view name = argument.substr(0, equals);
        if (name == "--") {
            optionsEnded = true;
        } else if (name == "--help" || name == "-h" || name == "--version") {
            command.action = name == "--version" ? Command::Action::Version : Command::Action::Help;
            return command;
        } else if (name == "--plain") {
            options.plain = true;
        } else if (!TakesValue(name)) {
            return usage("unknown option '" + std::string(argument) + "'");
        } else if (equals == argument.npos && i + 1 >= arguments.size()) {
            return usage(std::string(name) + " needs a value");
        } else {
            std::string value(equals != argument.npos ? argument.substr(equals + 1)
                                                      : std::string_view(arguments[++i]));
            if (name != "--browser") {
                SetValue(options, name, std::move(value));
            } else if (value == "0" || value == "1" || value == "2") {
                options.browser = value[0] - '0';
            } else {
                return usage("--browser takes 0, 1 or 2, not '" + value + "'");
            }
        }
    }
    if (const std::string error = CheckPictures(options); !error.empty()) {
        return usage(error);
    }
    return command;
}

std::string HelpText() {
    return R"(Usage: quiltor-convert [OPTION]... PICTURE...
Turns each picture (.bmp; .ico, .wmf and .emf are read but have no pixels to convert) into an
HTML page whose body is a borderless table of coloured cells. "-" as the picture reads a bitmap
from standard input and writes its page to standard output.

  --plain          one cell per pixel (default: one cell per run of equal pixels)
  --fill TEXT      text put inside every coloured cell, as it is (default: none)
  --browser 0|1|2  0 Not Specified, 1 Netscape & IE 3 (adds a top row), 2 IE 4.0 (default 0)
  --top-row TEXT   text of the top row's cells (default: __)
  --name NAME      the picture's name in the page's title (default: its file name, or stdin)
  -o FILE          write to FILE ("-" for standard output); one picture only. Without it each
                   page goes beside its picture: photo.bmp gives photo.html
  --help           show this text
  --version        show the version

The page is windows-1252 text with CR LF line ends. With --fill
'<div style="width:1px;height:1px"></div>' every cell is one screen pixel in today's browsers.

Exit status: 0 when every picture was converted, 1 when any failed, 2 for a usage error.
)";
}

std::string VersionText() {
    return std::string("quiltor-convert ") + QUILTOR_VERSION + "\n";
}

} // namespace quiltor::cli
