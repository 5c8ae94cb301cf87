#include "platform/ZeroedAllocations.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>

namespace quiltor {

namespace {
thread_local bool zeroing = false;
} // namespace

ZeroedAllocations::ZeroedAllocations() : scope_(zeroing) {}

} // namespace quiltor

#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// The C library's own: the program defines it, and exports it (see CMakeLists.txt), so that the
// libraries it loads call this one, which passes every call on and zeroes what a zeroing thread
// takes.
extern "C" int posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
    using Allocator = int (*)(void**, std::size_t, std::size_t);
    static const auto allocate = reinterpret_cast<Allocator>(::dlsym(RTLD_NEXT, "posix_memalign"));
    if (allocate == nullptr) {
        return ENOMEM;
    }
    const int failed = allocate(memory, alignment, size);
    if (failed == 0 && quiltor::zeroing) {
        std::memset(*memory, 0, size);
    }
    return failed;
}
#endif
