#pragma once

#include <csignal>
#include <pthread.h>

namespace quiltor::test {

// In a forked child: the signal as a program started from a terminal has it, whatever the test
// was started under. nohup and background jobs ignore some signals, and the savers keep a signal
// ignored at start ignored.
inline void SignalAsFromATerminal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

} // namespace quiltor::test
