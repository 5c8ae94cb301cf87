#pragma once

#include "platform/LoadedLibrary.h"

#include <lcms2.h>

namespace quiltor {

// Little CMS 2's functions the stage calls, from the library loaded the first time a picture's
// colours are not sRGB's.
struct LittleCms final : LoadedLibrary {
    LittleCms() : LoadedLibrary(QUILTOR_LCMS2_SONAME, "Cannot load the colour manager") {}

    QUILTOR_LOADED_FUNCTION(cmsOpenProfileFromMem);
    QUILTOR_LOADED_FUNCTION(cmsCloseProfile);
    QUILTOR_LOADED_FUNCTION(cmsCreate_sRGBProfile);
    QUILTOR_LOADED_FUNCTION(cmsCreateLab4Profile);
    QUILTOR_LOADED_FUNCTION(cmsSetProfileVersion);
    // As a number: a profile may name a space the enumeration does not hold.
    QUILTOR_LOADED_FUNCTION_AS(cmsGetColorSpace, cmsUInt32Number (*)(cmsHPROFILE));
    QUILTOR_LOADED_FUNCTION(cmsCreateTransform);
    QUILTOR_LOADED_FUNCTION(cmsDeleteTransform);
    QUILTOR_LOADED_FUNCTION(cmsDoTransform);
    QUILTOR_LOADED_FUNCTION(cmsCreateRGBProfile);
    QUILTOR_LOADED_FUNCTION(cmsBuildGamma);
    QUILTOR_LOADED_FUNCTION(cmsBuildParametricToneCurve);
    QUILTOR_LOADED_FUNCTION(cmsBuildTabulatedToneCurveFloat);
    QUILTOR_LOADED_FUNCTION(cmsFreeToneCurve);
};

inline const LittleCms& Lcms() {
    return LoadedOnce<LittleCms>();
}

} // namespace quiltor
