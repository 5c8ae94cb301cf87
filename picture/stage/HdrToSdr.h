#pragma once

#include "picture/stage/StoredPicture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quiltor {

// A picture of high dynamic range (PQ or HLG coded primaries and transfer) on a screen of
// standard range, as Chromium shows it: light in nits with the reference white of 203 at half the
// screen's white, brought to sRGB's primaries, then what passes half rolled off towards the
// picture's 1000 cd/m2 at white, by its brightest channel; HLG's light made by its system gamma
// on luminance.
class HdrToSdr {
public:
    // Null for primaries that name no colours.
    static std::unique_ptr<HdrToSdr> For(const CodedColours& coded);

    // Changes count RGBA pixels in place, alpha as it was.
    void Apply(std::uint8_t* rgba, std::size_t count) const;

private:
    HdrToSdr() = default;
    std::uint8_t Encoded(double light) const;

    bool hlg_ = false;
    std::array<double, 256> light_{};   // each level's light, screen white 1 (PQ), or scene's (HLG)
    std::array<double, 9> toSrgb_{};    // the primaries' linear light to sRGB's, row by row
    std::array<double, 3> luminance_{}; // the primaries' weights of luminance, for HLG
    std::array<std::uint8_t, 4096> encoded_{}; // light from 0 to 1 as sRGB
};

} // namespace quiltor
