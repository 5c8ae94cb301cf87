#pragma once

#include "platform/ThreadFlag.h"

namespace quiltor {

// While one lives, what libraries print on a stream through the C library's checked printf from
// this thread is dropped: a library that reports every fault it meets there, with no callback to
// take the report instead (Debian's libjxl), tells the user nothing the program does not tell in
// its own words. Other threads print as ever; a fuzzing build drops nothing, for the sanitizers.
class DroppedLibraryNoise {
public:
    DroppedLibraryNoise();

private:
    ThreadFlagScope scope_;
};

} // namespace quiltor
