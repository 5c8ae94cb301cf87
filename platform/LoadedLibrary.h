#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace quiltor {

// A shared library loaded at run time by its soname (or its path), when it is first needed: one
// that links it would pay for loading it, and what it brings, at every start. A table of the
// library's functions derives from it and names each function once:
//
//     struct Libtiff final : LoadedLibrary {
//         Libtiff() : LoadedLibrary(QUILTOR_TIFF_SONAME, "Cannot load the TIFF reader") {}
//         QUILTOR_LOADED_FUNCTION(TIFFClose);
//     };
//     LoadedOnce<Libtiff>().TIFFClose(tiff);
//
// A library or a function that is missing raises the table's failure with the loader's reason,
// and the library is unloaded again.
class LoadedLibrary {
public:
    LoadedLibrary(const std::string& library, std::string_view failure);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

protected:
    template <typename Function> Function Get(const char* name) const {
        return reinterpret_cast<Function>(Symbol(name));
    }

private:
    void* Symbol(const char* name) const;

    void* handle_;
    std::string failure_;
};

// A table of a loaded library's functions, loaded the first time it is asked for and kept, with
// the library, for the rest of the run: its functions may be called until the last moment. A
// failure is raised each time it is asked for until a load succeeds.
template <typename Table> const Table& LoadedOnce() {
    static const Table* const table = new Table();
    return *table;
}

} // namespace quiltor

// A member of a table of a loaded library's functions, of the function's own name and type.
#define QUILTOR_LOADED_FUNCTION(name) const decltype(&::name) name = Get<decltype(&::name)>(#name)
// The same with a type of the table's choosing, for a function whose C type must be read another
// way (an enumeration returned as a plain number, which a file may set to any value).
#define QUILTOR_LOADED_FUNCTION_AS(name, type)                                                     \
    const std::type_identity_t<type> name = Get<type>(#name)
