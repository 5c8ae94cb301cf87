#pragma once

#include "picture/stage/StoredPicture.h"

#include <array>
#include <lcms2.h>
#include <optional>

namespace quiltor {

// White, red, green and blue (x then y each) of the colour primaries ITU-T H.273 numbers; none
// for a number it gives no primaries to.
std::optional<std::array<double, 8>> CodedPrimaries(int code);

// Whether coded transfer characteristics are those of a picture of high dynamic range (PQ, HLG),
// which Little CMS's curves cannot show as browsers do.
bool HighDynamicRange(int transfer);

// An RGB profile of white, red, green and blue (x then y each) whose three channels take the
// curve, which it frees; null where either is missing or Little CMS refuses them.
cmsHPROFILE RgbProfile(const std::array<double, 8>& whiteAndPrimaries, cmsToneCurve* curve);

// The profile that coded primaries and transfer stand for, as Chromium builds it for an AVIF:
// the transfer curves of BT.709 and BT.2020 shown as sRGB's, as video players show them. Null
// for codes that name no colours it knows, which are then taken as sRGB's.
cmsHPROFILE CodedColourProfile(const CodedColours& coded);

} // namespace quiltor
