#pragma once

#include <string>
#include <string_view>

namespace quiltor {

// A shared library loaded at run time by its soname, when it is first needed, and kept for the
// rest of the run: one that links it would pay for loading it, and what it brings, at every
// start.
class LoadedLibrary {
public:
    // Raises failure, with the loader's reason, when the library is missing or broken.
    LoadedLibrary(const char* soname, std::string_view failure);

    // The function of that name; raises the failure when the library has none.
    template <typename Function> Function Get(const char* name) const {
        return reinterpret_cast<Function>(Symbol(name));
    }

private:
    void* Symbol(const char* name) const;

    void* handle_;
    std::string failure_;
};

} // namespace quiltor
