#include "picture/stage/SrgbTransform.h"

#include "picture/stage/CodedColourProfile.h"
#include "picture/stage/LittleCms.h"

#include <cmath>
#include <span>
#include <string_view>
#include <vector>

namespace quiltor {

struct SrgbTransform::Profiles {
    cmsHPROFILE source = nullptr;
    cmsHPROFILE srgb = nullptr;
    Profiles() = default;
    Profiles(const Profiles&) = delete;
    Profiles& operator=(const Profiles&) = delete;
    ~Profiles() {
        for (cmsHPROFILE profile : {source, srgb}) {
            if (profile != nullptr) {
                Lcms().cmsCloseProfile(profile);
            }
        }
    }
};

namespace {

// The gAMA that stands for sRGB's curve.
constexpr double kSrgbGamma = 0.45455;
// More processing stages than any profile's conversion to its connection space takes: a
// profile's few (curves, a matrix, a table, curves) are far fewer. A profile that claims more,
// each a pass over every pixel, is ignored, as browsers, which read none of those stages' tags,
// ignore what it adds.
constexpr std::uint32_t kMostStages = 32;

std::uint32_t BigEndian32(std::span<const char> bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Whether one of the profile's tags of processing elements (the type of the DToBx tags, which
// Little CMS reads in a time that grows with the square of their count) has more than it allows,
// read from the profile's own tag table before Little CMS reads anything.
bool MakesTooMuchWork(std::span<const char> icc) {
    constexpr std::size_t kTagTable = 128;
    if (icc.size() < kTagTable + 4) {
        return false;
    }
    const std::uint32_t tags = BigEndian32(icc, kTagTable);
    for (std::uint64_t tag = 0; tag < tags; ++tag) {
        const std::uint64_t entry = kTagTable + 4 + 12 * tag;
        if (entry + 12 > icc.size()) {
            return false;
        }
        const std::uint64_t at = BigEndian32(icc, static_cast<std::size_t>(entry) + 4);
        if (at + 12 <= icc.size() &&
            std::string_view(icc.data() + at, 4) == std::string_view("mpet") &&
            BigEndian32(icc, static_cast<std::size_t>(at) + 12) > kMostStages) {
            return true;
        }
    }
    return false;
}

// Whether an ICC profile's colour space is the one of pixels of these channels.
bool SpaceFits(cmsUInt32Number space, Channels channels) {
    switch (channels) {
    case Channels::Grey:
        return space == cmsSigGrayData || space == cmsSigRgbData;
    case Channels::Rgb:
        return space == cmsSigRgbData;
    case Channels::Cmyk:
        return space == cmsSigCmykData;
    case Channels::Lab:
        return space == cmsSigLabData;
    }
    return false;
}

// Chromium's colour management matches Little CMS's perceptual intent. A CMYK profile's tables
// are evaluated as they are, not sampled into a table of Little CMS's own, whose interpolation
// moves colours near the edge of sRGB's gamut by a dozen levels from Chromium's.
cmsHTRANSFORM MakeTransform(cmsHPROFILE source, cmsHPROFILE srgb, cmsUInt32Number input) {
    const cmsUInt32Number flags = T_COLORSPACE(input) == PT_CMYK ? cmsFLAGS_NOOPTIMIZE : 0;
    return Lcms().cmsCreateTransform(source, input, srgb, TYPE_RGBA_8, INTENT_PERCEPTUAL, flags);
}

bool WithinALevel(unsigned a, unsigned b) {
    return a + 1 >= b && b + 1 >= a;
}

// Whether an RGB transform leaves every colour of a grid through the cube, every grey included,
// within a level of where it was: an sRGB profile, which costs nothing left out.
bool LeavesColoursAlone(cmsHTRANSFORM transform) {
    std::vector<std::uint8_t> samples;
    const auto add = [&samples](unsigned r, unsigned g, unsigned b) {
        samples.insert(samples.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                       static_cast<std::uint8_t>(b), 255});
    };
    for (unsigned grey = 0; grey < 256; ++grey) {
        add(grey, grey, grey);
    }
    for (unsigned r = 0; r < 256; r += 17) {
        for (unsigned g = 0; g < 256; g += 17) {
            for (unsigned b = 0; b < 256; b += 17) {
                add(r, g, b);
            }
        }
    }
    std::vector<std::uint8_t> out(samples.size());
    Lcms().cmsDoTransform(transform, samples.data(), out.data(),
                          static_cast<cmsUInt32Number>(samples.size() / 4));
    for (std::size_t i = 0; i < samples.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (!WithinALevel(samples[i + c], out[i + c])) {
                return false;
            }
        }
    }
    return true;
}

// The profile of a PNG's gAMA and cHRM, as browsers take them: gAMA 1/2.2 alone is sRGB, and a
// cHRM without a gAMA says nothing.
cmsHPROFILE GammaProfile(const PngColourChunks& png) {
    if (png.gamma <= 0 || (!png.chromaticities && std::abs(png.gamma - kSrgbGamma) < 1e-5)) {
        return nullptr;
    }
    // Without a cHRM the primaries and white are sRGB's.
    constexpr std::array<double, 8> kSrgbPrimaries = {0.3127, 0.3290, 0.64, 0.33,
                                                      0.30,   0.60,   0.15, 0.06};
    return RgbProfile(png.chromaticities.value_or(kSrgbPrimaries),
                      Lcms().cmsBuildGamma(nullptr, 1 / png.gamma));
}

} // namespace

std::unique_ptr<SrgbTransform> SrgbTransform::For(Channels channels,
                                                  const ColourDescription& colours) {
    const LittleCms& lcms = Lcms();
    Profiles profiles;
    if (colours.png.srgb) {
        return nullptr;
    }
    if (channels == Channels::Lab) {
        profiles.source = lcms.cmsCreateLab4Profile(nullptr);
    } else if (!colours.icc.empty()) {
        if (!MakesTooMuchWork(colours.icc)) {
            profiles.source = lcms.cmsOpenProfileFromMem(
                colours.icc.data(), static_cast<cmsUInt32Number>(colours.icc.size()));
        }
        // A profile that does not fit the pixels, or cannot be read, is left out, as browsers
        // leave it: the colours are then taken as sRGB's.
        if (profiles.source != nullptr &&
            !SpaceFits(lcms.cmsGetColorSpace(profiles.source), channels)) {
            lcms.cmsCloseProfile(profiles.source);
            profiles.source = nullptr;
        }
    } else if (channels != Channels::Cmyk && colours.coded &&
               HighDynamicRange(colours.coded->transfer)) {
        std::unique_ptr<SrgbTransform> made(new SrgbTransform());
        made->hdr_ = HdrToSdr::For(*colours.coded);
        return made->hdr_ ? std::move(made) : nullptr;
    } else if (channels != Channels::Cmyk && colours.coded) {
        profiles.source = CodedColourProfile(*colours.coded);
    } else if (channels != Channels::Cmyk) {
        profiles.source = GammaProfile(colours.png);
    }
    if (profiles.source == nullptr) {
        return channels == Channels::Cmyk ? ByInkShare() : nullptr;
    }
    auto made = FromProfile(profiles, channels);
    if (!made && channels == Channels::Cmyk) {
        return ByInkShare();
    }
    return made;
}

std::unique_ptr<SrgbTransform> SrgbTransform::ByInkShare() {
    std::unique_ptr<SrgbTransform> made(new SrgbTransform());
    made->fromInk_ = true;
    return made;
}

std::unique_ptr<SrgbTransform> SrgbTransform::FromProfile(Profiles& profiles, Channels channels) {
    const LittleCms& lcms = Lcms();
    profiles.srgb = lcms.cmsCreate_sRGBProfile();
    if (profiles.srgb == nullptr) {
        return nullptr;
    }
    // Little CMS makes a version 4 profile, and compensates the black point of every perceptual
    // transform to one, where browsers take the picture's profile as it is: one of version 2
    // keeps the transform as theirs.
    lcms.cmsSetProfileVersion(profiles.srgb, 2.1);
    std::unique_ptr<SrgbTransform> made(new SrgbTransform());
    const cmsUInt32Number space = lcms.cmsGetColorSpace(profiles.source);
    if (space == cmsSigGrayData) {
        cmsHTRANSFORM transform = MakeTransform(profiles.source, profiles.srgb, TYPE_GRAY_8);
        if (transform == nullptr) {
            return nullptr;
        }
        std::array<std::uint8_t, 256> levels{};
        for (unsigned grey = 0; grey < 256; ++grey) {
            levels[grey] = static_cast<std::uint8_t>(grey);
        }
        std::array<std::uint8_t, 256 * 4> colours{};
        lcms.cmsDoTransform(transform, levels.data(), colours.data(), 256);
        lcms.cmsDeleteTransform(transform);
        made->greys_ = std::make_unique<std::array<std::array<std::uint8_t, 3>, 256>>();
        bool unchanged = true;
        for (unsigned grey = 0; grey < 256; ++grey) {
            for (unsigned c = 0; c < 3; ++c) {
                (*made->greys_)[grey][c] = colours[grey * 4 + c];
                unchanged = unchanged && WithinALevel(grey, colours[grey * 4 + c]);
            }
        }
        return unchanged ? nullptr : std::move(made);
    }
    const bool ink = channels == Channels::Cmyk;
    constexpr cmsUInt32Number kLabWithAlpha =
        COLORSPACE_SH(PT_Lab) | CHANNELS_SH(3) | BYTES_SH(1) | EXTRA_SH(1);
    cmsHTRANSFORM transform = MakeTransform(profiles.source, profiles.srgb,
                                            ink                         ? TYPE_CMYK_8
                                            : channels == Channels::Lab ? kLabWithAlpha
                                                                        : TYPE_RGBA_8);
    if (transform == nullptr) {
        return nullptr;
    }
    made->transform_ = transform;
    made->fromInk_ = ink;
    return ink || channels == Channels::Lab || !LeavesColoursAlone(transform) ? std::move(made)
                                                                              : nullptr;
}

SrgbTransform::~SrgbTransform() {
    if (transform_ != nullptr) {
        Lcms().cmsDeleteTransform(transform_);
    }
}

namespace {

// CMYK by each ink's share of each colour, as other tools convert it without a profile.
std::uint8_t FromInk(unsigned ink, unsigned black) {
    return static_cast<std::uint8_t>(((255 - ink) * (255 - black) + 127) / 255);
}

} // namespace

void SrgbTransform::Apply(std::uint8_t* pixels, std::size_t count) const {
    if (hdr_) {
        hdr_->Apply(pixels, count);
        return;
    }
    if (greys_) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto& colour = (*greys_)[pixels[4 * i]];
            pixels[4 * i] = colour[0];
            pixels[4 * i + 1] = colour[1];
            pixels[4 * i + 2] = colour[2];
        }
        return;
    }
    if (transform_ == nullptr) {
        for (std::uint8_t* p = pixels; p < pixels + 4 * count; p += 4) {
            const unsigned black = p[3];
            p[0] = FromInk(p[0], black);
            p[1] = FromInk(p[1], black);
            p[2] = FromInk(p[2], black);
            p[3] = 255;
        }
        return;
    }
    // The same buffer in and out: Little CMS allows it where a pixel takes as many bytes.
    Lcms().cmsDoTransform(transform_, pixels, pixels, static_cast<cmsUInt32Number>(count));
    if (fromInk_) {
        for (std::size_t i = 0; i < count; ++i) {
            pixels[4 * i + 3] = 255; // where the black ink was
        }
    }
}

} // namespace quiltor
