/*
 * Gives the TIFF code libtiff's functions from a library loaded at run time, with tiffio.h
 * supplying the declarations. Callers reach them as members of the one Libtiff that LoadedTiff
 * returns.
 */
#pragma once

#include "platform/LoadedLibrary.h"

#include <tiffio.h>

namespace quiltor::formats {

// libtiff's functions the TIFF reader calls, from the library loaded the first time a TIFF is
// read.
struct Libtiff final : LoadedLibrary {
    Libtiff() : LoadedLibrary(QUILTOR_TIFF_SONAME, "Cannot load the TIFF reader") {}

    // A function needs its line here before it can be called through LoadedTiff().
    QUILTOR_LOADED_FUNCTION(TIFFOpenOptionsAlloc);
    QUILTOR_LOADED_FUNCTION(TIFFOpenOptionsFree);
    QUILTOR_LOADED_FUNCTION(TIFFOpenOptionsSetMaxSingleMemAlloc);
    QUILTOR_LOADED_FUNCTION(TIFFOpenOptionsSetErrorHandlerExtR);
    QUILTOR_LOADED_FUNCTION(TIFFOpenOptionsSetWarningHandlerExtR);
    QUILTOR_LOADED_FUNCTION(TIFFClientOpenExt);
    QUILTOR_LOADED_FUNCTION(TIFFClose);
    QUILTOR_LOADED_FUNCTION(TIFFGetField);
    QUILTOR_LOADED_FUNCTION(TIFFGetFieldDefaulted);
    QUILTOR_LOADED_FUNCTION(TIFFIsTiled);
    QUILTOR_LOADED_FUNCTION(TIFFStripSize);
    QUILTOR_LOADED_FUNCTION(TIFFTileSize);
    QUILTOR_LOADED_FUNCTION(TIFFNumberOfStrips);
    QUILTOR_LOADED_FUNCTION(TIFFReadEncodedStrip);
    QUILTOR_LOADED_FUNCTION(TIFFReadTile);
    QUILTOR_LOADED_FUNCTION(TIFFRGBAImageBegin);
    QUILTOR_LOADED_FUNCTION(TIFFRGBAImageGet);
    QUILTOR_LOADED_FUNCTION(TIFFRGBAImageEnd);
};

// Loading waits for the first call, so a program that meets no TIFF does not need the library
// through here.
inline const Libtiff& LoadedTiff() {
    return LoadedOnce<Libtiff>();
}

} // namespace quiltor::formats
