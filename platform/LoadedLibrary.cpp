/*
 * Opens a shared library, finds its functions and closes it, turning a loader failure into an
 * Error that joins the owner's failure text to the loader's reason.
 */
#include "platform/LoadedLibrary.h"

#include "platform/Error.h"

#include <dlfcn.h>

namespace quiltor {

namespace {

std::string LoaderReason(std::string_view otherwise) {
    const char* reason = ::dlerror();
    return reason != nullptr ? reason : std::string(otherwise);
}

} // namespace

LoadedLibrary::LoadedLibrary(const std::string& library, std::string_view failure)
    : handle_(::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)), failure_(failure) {
    if (handle_ == nullptr) {
        throw Error::Because(failure_, LoaderReason(library));
    }
}

LoadedLibrary::~LoadedLibrary() {
    ::dlclose(handle_);
}

// An earlier dlerror() state is cleared first, so that the reason raised belongs to this lookup.
void* LoadedLibrary::Symbol(const char* name) const {
    ::dlerror();
    void* entry = ::dlsym(handle_, name);
    if (entry == nullptr) {
        throw Error::Because(failure_, LoaderReason(name));
    }
    return entry;
}

} // namespace quiltor
