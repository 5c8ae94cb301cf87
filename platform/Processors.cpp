#include "platform/Processors.h"

#include <cstdio>
#include <sched.h>

namespace quiltor {

namespace {

// The tasks running or ready to run on the machine now: the first number of the fourth field of
// /proc/loadavg ("0.52 0.38 0.30 2/345 12345"); -1 when it cannot be read.
int RunningTasks() {
    std::FILE* file = std::fopen("/proc/loadavg", "re");
    if (file == nullptr) {
        return -1;
    }
    int running = -1;
    if (std::fscanf(file, "%*s %*s %*s %d/", &running) != 1) {
        running = -1;
    }
    std::fclose(file);
    return running;
}

} // namespace

bool AProcessorIsIdle() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) < 2) {
        return false;
    }
    const int running = RunningTasks();
    return running >= 0 && running < CPU_COUNT(&set);
}

} // namespace quiltor
