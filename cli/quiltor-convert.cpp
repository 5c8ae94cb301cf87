/*
 * Runs the command line: prints help, the version or a usage error, or hands the options to
 * Convert and returns its status. A usage error exits with 2, apart from the 1 of a failed
 * picture.
 */
#include "cli/Converter.h"
#include "cli/StandardStreams.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    using quiltor::cli::Command;
    // Comes first, before anything here can open a descriptor that would take a closed stream's
    // number.
    quiltor::cli::HoldClosedStandardStreams();
    const Command command = quiltor::cli::ParseArguments(
        std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
    switch (command.action) {
    case Command::Action::Help:
        std::fputs(quiltor::cli::HelpText().c_str(), stdout);
        return 0;
    case Command::Action::Version:
        std::fputs(quiltor::cli::VersionText().c_str(), stdout);
        return 0;
    case Command::Action::Usage:
        std::fprintf(stderr, "quiltor-convert: %s\nTry 'quiltor-convert --help'.\n",
                     command.error.c_str());
        return 2;
    case Command::Action::Convert:
        break;
    }
    // The bar is drawn only when standard error is a terminal, so logs stay free of its control
    // codes.
    return quiltor::cli::Convert(command.options, stderr, ::isatty(STDERR_FILENO) != 0);
}
