#pragma once

#include "cli/Converter.h"
#include "tests/support/TempDirTest.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quiltor::test {

// The converter run in this process on the command line given, its messages kept.
class ConverterTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        err_ = std::tmpfile();
    }
    void TearDown() override {
        std::fclose(err_);
        TempDirTest::TearDown();
    }

    std::string Errors() {
        std::fflush(err_);
        std::rewind(err_);
        std::string text;
        char chunk[256];
        while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, err_)) {
            text.append(chunk, n);
        }
        return text;
    }
    // Forgets what standard error has told so far.
    void ResetErrors() {
        std::fclose(err_);
        err_ = std::tmpfile();
    }
    int Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "quiltor-convert");
        std::vector<const char*> argv;
        for (const auto& a : arguments) {
            argv.push_back(a.c_str());
        }
        const cli::Command command = cli::ParseArguments(argv);
        if (command.action != cli::Command::Action::Convert) {
            // Also told through the status, which a forked child (InChild) can hand back where
            // GoogleTest's failures in it are lost.
            ADD_FAILURE() << "the arguments are refused: " << command.error;
            return kArgumentsRefused;
        }
        return cli::Convert(command.options, err_, false);
    }

    static constexpr int kArgumentsRefused = 97;

    std::FILE* err_ = nullptr;
};

// What a child ends with when a check failed in it: GoogleTest's report of it stays in the child.
inline constexpr int kFailedInChild = 98;

// Runs command in a child process, which ends with the status command gives, or
// kFailedInChild when a check failed in it.
inline int InChild(const std::function<int()>& command) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const bool failedBefore = ::testing::Test::HasFailure();
        int status = command();
        if (!failedBefore && ::testing::Test::HasFailure()) {
            status = kFailedInChild;
        }
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A shell command line's standard output (with its standard error where the command sends it
// there, as "2>&1" does) and its exit status.
inline std::pair<std::string, int> Shell(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) {
        output.append(chunk, n);
    }
    const int status = ::pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

} // namespace quiltor::test
