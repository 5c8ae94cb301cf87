#pragma once

#include "platform/ThreadFlag.h"

namespace quiltor {

// While one lives, aligned memory this thread takes through the C library (posix_memalign) comes
// zeroed: a decoder that leaves what it cannot decode of a damaged picture as its buffers came
// (libde265's pictures) then gives zeros there, the same at every run, not what the memory held
// before. Other threads take memory as ever. A fuzzing build leaves it to the sanitizer, told to
// fill every allocation with zeros (fuzz/run, fuzz/replay).
class ZeroedAllocations {
public:
    ZeroedAllocations();

private:
    ThreadFlagScope scope_;
};

} // namespace quiltor
