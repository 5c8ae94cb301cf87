#pragma once

#include "platform/LoadedLibrary.h"
#include "platform/Messages.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace quiltor::conversion {

// libswscale's functions the resampler calls, from the library loaded the first time a picture
// is resampled: with FFmpeg's utility library it brings some twenty shared libraries, which
// would otherwise add half again to the start-up of every run, resampling or not. "Cannot load
// the resampler" with the loader's reason when it is missing or broken.
struct Swscale final : LoadedLibrary {
    Swscale() : LoadedLibrary(QUILTOR_SWSCALE_SONAME, messages::kResamplerNotLoaded) {}

    QUILTOR_LOADED_FUNCTION(sws_getContext);
    QUILTOR_LOADED_FUNCTION(sws_scale);
    QUILTOR_LOADED_FUNCTION(sws_freeContext);
};

inline const Swscale& LoadSwscale() {
    return LoadedOnce<Swscale>();
}

} // namespace quiltor::conversion
