#include "platform/LibraryNoise.h"

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>

namespace quiltor {

namespace {
thread_local bool dropping = false;
} // namespace

DroppedLibraryNoise::DroppedLibraryNoise() : scope_(dropping) {}

} // namespace quiltor

#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// The C library's own, which libraries built with _FORTIFY_SOURCE call for vfprintf: the program
// defines it, and exports it (see CMakeLists.txt), so that the libraries it loads call this one,
// which passes every call on but those of a thread that drops them.
extern "C" int __vfprintf_chk(std::FILE* stream, int flag, const char* format, va_list arguments) {
    using Printer = int (*)(std::FILE*, int, const char*, va_list);
    static const auto print = reinterpret_cast<Printer>(::dlsym(RTLD_NEXT, "__vfprintf_chk"));
    if (quiltor::dropping || print == nullptr) {
        return 0;
    }
    return print(stream, flag, format, arguments);
}
#endif
