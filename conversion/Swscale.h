#pragma once

extern "C" {
#include <libswscale/swscale.h>
}

namespace quiltor::conversion {

// libswscale's functions the resampler calls, from the library loaded the first time a picture
// is resampled: with FFmpeg's utility library it brings some twenty shared libraries, which
// would otherwise add half again to the start-up of every run, resampling or not.
struct Swscale {
    decltype(&sws_getContext) getContext;
    decltype(&sws_scale) scale;
    decltype(&sws_freeContext) freeContext;
};

// The library's functions, loaded once. Raises "Cannot load the resampler" with the loader's
// reason when the library is missing or broken, and tries again the next time.
const Swscale& LoadSwscale();

} // namespace quiltor::conversion
