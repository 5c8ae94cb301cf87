/*
 * Fetches libswscale's functions by name at run time and keeps them in one table, filled on first
 * use.
 */
#include "conversion/Swscale.h"

#include "platform/LoadedLibrary.h"
#include "platform/Messages.h"

namespace quiltor::conversion {

namespace {

Swscale Load() {
    const LoadedLibrary library(QUILTOR_SWSCALE_SONAME, messages::kResamplerNotLoaded);
    // decltype only borrows each signature from the header, so these names need no linking.
    return {.getContext = library.Get<decltype(&sws_getContext)>("sws_getContext"),
            .scale = library.Get<decltype(&sws_scale)>("sws_scale"),
            .freeContext = library.Get<decltype(&sws_freeContext)>("sws_freeContext")};
}

} // namespace

const Swscale& LoadSwscale() {
    // Initialised once, even with concurrent first callers; if Load throws, the next call tries
    // again.
    static const Swscale functions = Load();
    return functions;
}

} // namespace quiltor::conversion
