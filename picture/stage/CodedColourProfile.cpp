#include "picture/stage/CodedColourProfile.h"

#include "picture/stage/LittleCms.h"

namespace quiltor {

std::optional<std::array<double, 8>> CodedPrimaries(int code) {
    constexpr double kD65[2] = {0.3127, 0.3290};
    constexpr double kC[2] = {0.310, 0.316};
    const auto with = [](const double* white, double rx, double ry, double gx, double gy, double bx,
                         double by) {
        return std::array<double, 8>{white[0], white[1], rx, ry, gx, gy, bx, by};
    };
    switch (code) {
    case 1: // BT.709, sRGB
    case 2: // unspecified: taken as sRGB's, as browsers take it
        return with(kD65, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06);
    case 4: // BT.470 System M
        return with(kC, 0.67, 0.33, 0.21, 0.71, 0.14, 0.08);
    case 5: // BT.470 System B, G
        return with(kD65, 0.64, 0.33, 0.29, 0.60, 0.15, 0.06);
    case 6: // BT.601, SMPTE 170M
    case 7: // SMPTE 240M
        return with(kD65, 0.630, 0.340, 0.310, 0.595, 0.155, 0.070);
    case 8: // generic film
        return with(kC, 0.681, 0.319, 0.243, 0.692, 0.145, 0.049);
    case 9: // BT.2020, BT.2100
        return with(kD65, 0.708, 0.292, 0.170, 0.797, 0.131, 0.046);
    case 11: { // SMPTE RP 431-2, DCI-P3
        constexpr double kDci[2] = {0.314, 0.351};
        return with(kDci, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060);
    }
    case 12: // SMPTE EG 432-1, Display P3
        return with(kD65, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060);
    case 22: // EBU Tech. 3213-E
        return with(kD65, 0.630, 0.340, 0.295, 0.605, 0.155, 0.077);
    default:
        return std::nullopt;
    }
}

bool HighDynamicRange(int transfer) {
    return transfer == 16 || transfer == 18;
}

namespace {

// Little CMS's curve of type 4: (a x + b)^g from d on, c x below.
cmsToneCurve* Parametric(double g, double a, double b, double c, double d) {
    const cmsFloat64Number parameters[5] = {g, a, b, c, d};
    return Lcms().cmsBuildParametricToneCurve(nullptr, 4, parameters);
}

cmsToneCurve* Transfer(int code) {
    switch (code) {
    case 1:  // BT.709
    case 2:  // unspecified
    case 6:  // BT.601
    case 13: // sRGB
    case 14: // BT.2020, 10 bits
    case 15: // BT.2020, 12 bits
        return Parametric(2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045);
    case 4: // gamma 2.2
        return Lcms().cmsBuildGamma(nullptr, 2.2);
    case 5: // gamma 2.8
        return Lcms().cmsBuildGamma(nullptr, 2.8);
    case 7: // SMPTE 240M
        return Parametric(1 / 0.45, 1 / 1.1115, 0.1115 / 1.1115, 1 / 4.0, 0.0913);
    case 8: // linear
        return Lcms().cmsBuildGamma(nullptr, 1.0);
    default:
        return nullptr;
    }
}

} // namespace

cmsHPROFILE RgbProfile(const std::array<double, 8>& whiteAndPrimaries, cmsToneCurve* curve) {
    if (curve == nullptr) {
        return nullptr;
    }
    const auto& p = whiteAndPrimaries;
    const cmsCIExyY white{p[0], p[1], 1.0};
    const cmsCIExyYTRIPLE rgb{{p[2], p[3], 1.0}, {p[4], p[5], 1.0}, {p[6], p[7], 1.0}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = Lcms().cmsCreateRGBProfile(&white, &rgb, curves);
    Lcms().cmsFreeToneCurve(curve);
    return profile;
}

cmsHPROFILE CodedColourProfile(const CodedColours& coded) {
    const auto primaries = CodedPrimaries(coded.primaries);
    if (!primaries) {
        return nullptr;
    }
    return RgbProfile(*primaries, Transfer(coded.transfer));
}

} // namespace quiltor
