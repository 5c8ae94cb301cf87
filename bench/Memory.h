#pragma once

// Resident memory of this process, for benchmarks that report memory beside time.
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace quiltor::bench {

// Resident memory now, in bytes.
inline long ResidentNow() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The most resident memory so far, in bytes.
inline long ResidentPeak() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024;
}

// Starts the peak of resident memory again from now (Linux's VmHWM).
inline void ResetResidentPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The most resident memory since the last reset, in bytes.
inline long ResidentPeakSinceReset() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long kilobytes = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> kilobytes;
            break;
        }
    }
    return kilobytes * 1024;
}

} // namespace quiltor::bench
