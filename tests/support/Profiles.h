#pragma once

// ICC profiles made with Little CMS for the tests: what a camera or an editor embeds.
#include <cstdlib>
#include <lcms2.h>
#include <string>

namespace quiltor::test {

inline std::string SavedProfile(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    if (profile == nullptr || !cmsSaveProfileToMem(profile, nullptr, &size)) {
        std::abort();
    }
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

inline constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};

// Adobe RGB (1998): its primaries, D65 and a gamma of 563/256.
inline std::string AdobeRgbProfile() {
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    const std::string bytes = SavedProfile(cmsCreateRGBProfile(&kD65, &primaries, curves));
    cmsFreeToneCurve(gamma);
    return bytes;
}

// Grey whose levels are linear light (a gamma of 1.0), as scanners write.
inline std::string LinearGreyProfile() {
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.0);
    const std::string bytes = SavedProfile(cmsCreateGrayProfile(&kD65, gamma));
    cmsFreeToneCurve(gamma);
    return bytes;
}

inline std::string SrgbProfile() {
    return SavedProfile(cmsCreate_sRGBProfile());
}

} // namespace quiltor::test
