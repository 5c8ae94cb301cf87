/*
 * Turns an ICC profile, or a PNG's gamma and primaries, into something Apply can run over rows of
 * pixels in place. The From functions open or build a source profile, and all but the CMYK one
 * hand it to FromProfile, which picks a 256-entry table for grey or a Little CMS transform for
 * RGB. A null result means the pixels are to be left as they are. Profiles lives for the making
 * alone, while the finished object owns its table or transform. Every call into Little CMS goes
 * through the function table that LoadLcms fills once.
 */
#include "picture/formats/SrgbTransform.h"

#include "platform/LoadedLibrary.h"

#include <cmath>
#include <cstdlib>
#include <lcms2.h>
#include <vector>

namespace quiltor::formats {

namespace {

// Little CMS's functions as pointers found at run time. Most take their types from lcms2.h through
// decltype, so a call is checked against the header's signature.
struct Lcms {
    decltype(&cmsOpenProfileFromMem) open;
    decltype(&cmsCloseProfile) close;
    decltype(&cmsCreate_sRGBProfile) srgb;
    // As a number: a profile may name a space the enumeration does not hold.
    cmsUInt32Number (*colourSpace)(cmsHPROFILE);
    decltype(&cmsCreateTransform) create;
    decltype(&cmsDeleteTransform) remove;
    decltype(&cmsDoTransform) apply;
    decltype(&cmsCreateRGBProfile) rgbProfile;
    decltype(&cmsBuildGamma) gamma;
    decltype(&cmsFreeToneCurve) freeCurve;
};

const Lcms& LoadLcms() {
    // A function's static is initialised once even when threads arrive together, and if the
    // initialiser throws, the next call tries again.
    static const Lcms functions = [] {
        const LoadedLibrary library(QUILTOR_LCMS2_SONAME, "Cannot load the colour manager");
        return Lcms{
            .open = library.Get<decltype(&cmsOpenProfileFromMem)>("cmsOpenProfileFromMem"),
            .close = library.Get<decltype(&cmsCloseProfile)>("cmsCloseProfile"),
            .srgb = library.Get<decltype(&cmsCreate_sRGBProfile)>("cmsCreate_sRGBProfile"),
            .colourSpace = library.Get<cmsUInt32Number (*)(cmsHPROFILE)>("cmsGetColorSpace"),
            .create = library.Get<decltype(&cmsCreateTransform)>("cmsCreateTransform"),
            .remove = library.Get<decltype(&cmsDeleteTransform)>("cmsDeleteTransform"),
            .apply = library.Get<decltype(&cmsDoTransform)>("cmsDoTransform"),
            .rgbProfile = library.Get<decltype(&cmsCreateRGBProfile)>("cmsCreateRGBProfile"),
            .gamma = library.Get<decltype(&cmsBuildGamma)>("cmsBuildGamma"),
            .freeCurve = library.Get<decltype(&cmsFreeToneCurve)>("cmsFreeToneCurve")};
    }();
    return functions;
}

} // namespace

// Owns both profiles, so that every early return closes whichever were opened. They may be closed
// once a transform is made, since the transform no longer needs them.
struct SrgbTransform::Profiles {
    const Lcms& lcms;
    cmsHPROFILE source = nullptr;
    cmsHPROFILE srgb = nullptr;
    ~Profiles() {
        if (source != nullptr) {
            lcms.close(source);
        }
        if (srgb != nullptr) {
            lcms.close(srgb);
        }
    }
};

namespace {

// Chromium's colour management matches Little CMS's defaults: perceptual intent, no flags.
cmsHTRANSFORM MakeTransform(const Lcms& lcms, cmsHPROFILE source, cmsHPROFILE srgb,
                            cmsUInt32Number input) {
    // Without a flag to copy alpha, Little CMS leaves the fourth output byte unwritten. That is
    // what keeps the alpha when Apply works in place.
    return lcms.create(source, input, srgb, TYPE_RGBA_8, INTENT_PERCEPTUAL, 0);
}

// Adds on both sides instead of subtracting, since unsigned values would wrap below 0: 0 and 1
// pass, 0 and 2 fail because 0 + 1 < 2.
bool WithinALevel(unsigned a, unsigned b) {
    return a + 1 >= b && b + 1 >= a;
}

// Whether an RGB transform leaves every colour of a grid through the cube, every grey included,
// within a level of where it was: an sRGB profile, which costs nothing left out.
bool LeavesColoursAlone(const Lcms& lcms, cmsHTRANSFORM transform) {
    std::vector<unsigned char> samples;
    for (unsigned grey = 0; grey < 256; ++grey) {
        samples.insert(samples.end(),
                       {static_cast<unsigned char>(grey), static_cast<unsigned char>(grey),
                        static_cast<unsigned char>(grey), 255});
    }
    // Steps of 17 hit both ends, as 15 * 17 = 255: 16 values a channel, 4096 colours, which with
    // the 256 greys make 4352 pixels.
    for (unsigned r = 0; r < 256; r += 17) {
        for (unsigned g = 0; g < 256; g += 17) {
            for (unsigned b = 0; b < 256; b += 17) {
                samples.insert(samples.end(),
                               {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                static_cast<unsigned char>(b), 255});
            }
        }
    }
    std::vector<unsigned char> out(samples.size());
    lcms.apply(transform, samples.data(), out.data(),
               static_cast<cmsUInt32Number>(samples.size() / 4));
    for (std::size_t i = 0; i < samples.size(); i += 4) {
        // Three channels are compared, not four: the transform does not write the alpha in out,
        // which is still 0.
        for (std::size_t c = 0; c < 3; ++c) {
            if (!WithinALevel(samples[i + c], out[i + c])) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::unique_ptr<SrgbTransform> SrgbTransform::FromIcc(std::span<const std::byte> icc) {
    const Lcms& lcms = LoadLcms();
    Profiles profiles{.lcms = lcms};
    // A profile that cannot be opened gives null here, which FromProfile answers with null.
    profiles.source = lcms.open(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    return FromProfile(profiles);
}

std::unique_ptr<SrgbTransform> SrgbTransform::FromGammaAndPrimaries(double gamma,
                                                                    const double* primaries) {
    // Browsers ignore a cHRM without a gAMA, and take gAMA 1/2.2 alone for sRGB.
    if (gamma <= 0 || (primaries == nullptr && std::abs(gamma - kSrgbGamma) < 1e-5)) {
        // 1/2.2 is 0.4545454..., about 0.0000045 from kSrgbGamma and so within the tolerance. With
        // primaries given, the same gamma still goes on to build a profile.
        return nullptr;
    }
    const Lcms& lcms = LoadLcms();
    // Without a cHRM the primaries and white are sRGB's.
    constexpr double kSrgbPrimaries[8] = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
    const double* p = primaries != nullptr ? primaries : kSrgbPrimaries;
    const cmsCIExyY white{p[0], p[1], 1.0};
    const cmsCIExyYTRIPLE rgb{{p[2], p[3], 1.0}, {p[4], p[5], 1.0}, {p[6], p[7], 1.0}};
    // The file gives the exponent that encoded the levels and the profile needs the one that
    // decodes them: 0.5 becomes 2. The check above has ruled out a gamma of 0.
    cmsToneCurve* curve = lcms.gamma(nullptr, 1 / gamma);
    if (curve == nullptr) {
        return nullptr;
    }
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Profiles profiles{.lcms = lcms};
    profiles.source = lcms.rgbProfile(&white, &rgb, curves);
    // Freed after the profile is built from it, and whether or not that worked; the array holds
    // the same curve three times, so it is freed once.
    lcms.freeCurve(curve);
    return FromProfile(profiles);
}

// Borrows the profiles, which the caller's Profiles still closes, and adds the sRGB one to them.
std::unique_ptr<SrgbTransform> SrgbTransform::FromProfile(Profiles& profiles) {
    const Lcms& lcms = profiles.lcms;
    if (profiles.source == nullptr) {
        return nullptr;
    }
    profiles.srgb = lcms.srgb();
    if (profiles.srgb == nullptr) {
        return nullptr;
    }
    std::unique_ptr<SrgbTransform> made(new SrgbTransform());
    const cmsUInt32Number space = lcms.colourSpace(profiles.source);
    // A grey picture has just 256 possible inputs, so the transform runs once over all of them and
    // is deleted; transform_ stays null and the table does the work.
    if (space == cmsSigGrayData) {
        cmsHTRANSFORM transform = MakeTransform(lcms, profiles.source, profiles.srgb, TYPE_GRAY_8);
        if (transform == nullptr) {
            return nullptr;
        }
        std::array<unsigned char, 256> levels{};
        for (unsigned grey = 0; grey < 256; ++grey) {
            levels[grey] = static_cast<unsigned char>(grey);
        }
        std::array<unsigned char, 256 * 4> colours{};
        lcms.apply(transform, levels.data(), colours.data(), 256);
        lcms.remove(transform);
        made->greys_ = std::make_unique<std::array<std::array<unsigned char, 3>, 256>>();
        bool unchanged = true;
        for (unsigned grey = 0; grey < 256; ++grey) {
            for (unsigned c = 0; c < 3; ++c) {
                (*made->greys_)[grey][c] = colours[grey * 4 + c];
                // Checked against the grey itself: 128 becoming 129, 128, 127 counts as unchanged,
                // while a single 130 keeps the table. The loop runs on after a difference because
                // the table must be filled.
                unchanged = unchanged && WithinALevel(grey, colours[grey * 4 + c]);
            }
        }
        return unchanged ? nullptr : std::move(made);
    }
    // CMYK profiles end here too; they are taken through FromCmykIcc.
    if (space != cmsSigRgbData) {
        return nullptr;
    }
    cmsHTRANSFORM transform = MakeTransform(lcms, profiles.source, profiles.srgb, TYPE_RGBA_8);
    if (transform == nullptr) {
        return nullptr;
    }
    // Handed over before the check, so that made's destructor deletes the transform when the
    // colours turn out unchanged or the check throws.
    made->transform_ = transform;
    return LeavesColoursAlone(lcms, transform) ? nullptr : std::move(made);
}

std::unique_ptr<SrgbTransform> SrgbTransform::FromCmykIcc(std::span<const std::byte> icc) {
    const Lcms& lcms = LoadLcms();
    Profiles profiles{.lcms = lcms};
    profiles.source = lcms.open(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    // The null test must come first, as the colour space is asked of an open profile.
    if (profiles.source == nullptr || lcms.colourSpace(profiles.source) != cmsSigCmykData) {
        return nullptr;
    }
    profiles.srgb = lcms.srgb();
    if (profiles.srgb == nullptr) {
        return nullptr;
    }
    cmsHTRANSFORM transform = MakeTransform(lcms, profiles.source, profiles.srgb, TYPE_CMYK_8);
    if (transform == nullptr) {
        return nullptr;
    }
    std::unique_ptr<SrgbTransform> made(new SrgbTransform());
    made->transform_ = transform;
    // No test for unchanged colours as in FromProfile: ink has to be converted whatever the
    // profile. The flag makes Apply set the alpha.
    made->fromInk_ = true;
    return made;
}

SrgbTransform::~SrgbTransform() {
    // Null for a grey table, which frees itself.
    if (transform_ != nullptr) {
        LoadLcms().remove(transform_);
    }
}

void SrgbTransform::Apply(unsigned char* rgba, std::size_t pixels) const {
    // The table decides the path, since transform_ is null when it is there. The fourth byte is
    // not touched, so alpha stays.
    if (greys_) {
        for (std::size_t i = 0; i < pixels; ++i) {
            const auto& colour = (*greys_)[rgba[4 * i]];
            rgba[4 * i] = colour[0];
            rgba[4 * i + 1] = colour[1];
            rgba[4 * i + 2] = colour[2];
        }
        return;
    }
    // The same buffer in and out: Little CMS allows it where a pixel takes as many bytes.
    LoadLcms().apply(transform_, rgba, rgba, static_cast<cmsUInt32Number>(pixels));
    if (fromInk_) {
        for (std::size_t i = 0; i < pixels; ++i) {
            rgba[4 * i + 3] = 255; // where the black ink was
        }
    }
}

} // namespace quiltor::formats
