#include "platform/LoadedLibrary.h"

#include "platform/Error.h"

#include <dlfcn.h>

namespace quiltor {

LoadedLibrary::LoadedLibrary(const char* soname, std::string_view failure)
    : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)), failure_(failure) {
    if (handle_ == nullptr) {
        const char* reason = ::dlerror();
        throw Error::Because(failure_, reason != nullptr ? reason : soname);
    }
}

void* LoadedLibrary::Symbol(const char* name) const {
    void* entry = ::dlsym(handle_, name);
    if (entry == nullptr) {
        const char* reason = ::dlerror();
        throw Error::Because(failure_, reason != nullptr ? reason : name);
    }
    return entry;
}

} // namespace quiltor
