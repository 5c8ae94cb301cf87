#pragma once

#include "platform/Colour.h"

#include <array>
#include <cstddef>
#include <memory>
#include <span>

namespace quiltor::formats {

// Brings the pixels of a picture whose file carries an ICC profile to sRGB, as browsers show it,
// through Little CMS 2, loaded the first time a picture carries a profile: one transform for the
// picture, made from the profile once.
class SrgbTransform {
public:
    // Null where nothing needs to change: a profile that is sRGB within a level, one Little CMS
    // cannot read (browsers then ignore it too), or one for colours other than RGB or grey.
    static std::unique_ptr<SrgbTransform> FromIcc(std::span<const std::byte> icc);
    // For pixels of ink, C, M, Y and K, 0 for none: null where the profile is not one of CMYK.
    static std::unique_ptr<SrgbTransform> FromCmykIcc(std::span<const std::byte> icc);
    // A PNG's gAMA (the exponent that encoded its levels, 0 for none) and cHRM (white, red, green
    // and blue, x then y; null for none), taken as browsers take them: gAMA 1/2.2 alone is sRGB,
    // and a cHRM without a gAMA says nothing.
    static std::unique_ptr<SrgbTransform> FromGammaAndPrimaries(double gamma,
                                                                const double* primaries);
    ~SrgbTransform();
    SrgbTransform(const SrgbTransform&) = delete;
    SrgbTransform& operator=(const SrgbTransform&) = delete;

    // Changes pixels RGBA bytes (alpha as it was) in place. A grey profile's picture comes with
    // equal red, green and blue; its red is taken for the grey. A CMYK profile's pixels are ink,
    // and become opaque RGBA.
    void Apply(unsigned char* rgba, std::size_t pixels) const;

private:
    struct Profiles;
    // The gAMA that stands for sRGB's curve.
    static constexpr double kSrgbGamma = 0.45455;

    SrgbTransform() = default;
    static std::unique_ptr<SrgbTransform> FromProfile(Profiles& profiles);

    void* transform_ = nullptr; // an RGB profile's: RGBA bytes to RGBA bytes; or CMYK's
    bool fromInk_ = false;
    // A grey profile's: each grey level's colour, red first.
    std::unique_ptr<std::array<std::array<unsigned char, 3>, 256>> greys_;
};

} // namespace quiltor::formats
