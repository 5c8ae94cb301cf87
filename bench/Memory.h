#pragma once

// Resident memory of this process, for benchmarks that report memory beside time.
#include <fstream>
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

} // namespace quiltor::bench
