#pragma once

#include "picture/stage/HdrToSdr.h"
#include "picture/stage/StoredPicture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quiltor {

// Brings a picture's stored colours to sRGB as browsers show them, through Little CMS 2: one
// transform for the picture, made once from what its file says of its colours.
class SrgbTransform {
public:
    // The transform for pixels of these channels described so, as browsers take the description:
    // a PNG's sRGB chunk over everything; an ICC profile where its colour space is the pixels'
    // (an RGB profile for RGB or grey pixels, a grey one for grey, a CMYK one for CMYK), and
    // nothing else then; coded primaries and transfer (of high dynamic range too); PNG's gAMA, with
    // its cHRM. Null where the
    // colours are sRGB's within a level. CMYK without a CMYK profile is made colours of by each
    // ink's share.
    static std::unique_ptr<SrgbTransform> For(Channels channels, const ColourDescription& colours);
    ~SrgbTransform();
    SrgbTransform(const SrgbTransform&) = delete;
    SrgbTransform& operator=(const SrgbTransform&) = delete;

    // Changes count pixels of four bytes in place: RGBA stays RGBA, its alpha as it was (grey
    // taken from red); CMYK inks become opaque RGBA.
    void Apply(std::uint8_t* pixels, std::size_t count) const;

private:
    struct Profiles;
    SrgbTransform() = default;
    static std::unique_ptr<SrgbTransform> FromProfile(Profiles& profiles, Channels channels);
    static std::unique_ptr<SrgbTransform> ByInkShare();

    void* transform_ = nullptr; // Little CMS's, RGBA or CMYK bytes to RGBA bytes
    bool fromInk_ = false;      // CMYK through transform_, or by each ink's share without
    // A grey profile's: each grey level's colour, red first.
    std::unique_ptr<std::array<std::array<std::uint8_t, 3>, 256>> greys_;
    std::unique_ptr<HdrToSdr> hdr_; // coded colours of high dynamic range
};

} // namespace quiltor
