#include "picture/stage/HdrToSdr.h"

#include "picture/stage/CodedColourProfile.h"

#include <algorithm>
#include <cmath>

namespace quiltor {

namespace {

// The screen's white in nits: twice SDR's reference white of 203.
constexpr double kScreenWhite = 406;
// Light at this share of the screen's white and above is rolled off towards white at kBrightest.
constexpr double kKnee = 0.5;
constexpr double kBrightest = 1000 / kScreenWhite;

double FromPq(double signal) {
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
    constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    const double p = std::pow(signal, 1 / m2);
    return 10000 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1) / kScreenWhite;
}

// HLG's scene light, 0 to 1.
double FromHlg(double signal) {
    constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    return signal <= 0.5 ? signal * signal / 3 : (std::exp((signal - c) / a) + b) / 12;
}

// Light past the knee rolled off: as Reinhard's curve with a white, from the knee on; 1 at the
// brightest and above.
double RolledOff(double light) {
    if (light <= kKnee) {
        return light;
    }
    const double t = (light - kKnee) / (1 - kKnee);
    const double white = (kBrightest - kKnee) / (1 - kKnee);
    return std::min(1.0, kKnee + (1 - kKnee) * t * (1 + t / (white * white)) / (1 + t));
}

std::uint8_t ToSrgb(double light) {
    const double encoded =
        light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
}

using Matrix = std::array<double, 9>;

Matrix Times(const Matrix& a, const Matrix& b) {
    Matrix product{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) {
                product[static_cast<std::size_t>(3 * r + c)] +=
                    a[static_cast<std::size_t>(3 * r + k)] * b[static_cast<std::size_t>(3 * k + c)];
            }
        }
    }
    return product;
}

Matrix Inverse(const Matrix& m) {
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    return {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
            (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
            (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
            (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
            (m[0] * m[4] - m[1] * m[3]) / det};
}

// Linear RGB of the primaries to XYZ, their white at Y = 1.
Matrix ToXyz(const std::array<double, 8>& p) {
    const auto column = [](double x, double y) { return std::array{x / y, 1.0, (1 - x - y) / y}; };
    const auto r = column(p[2], p[3]), g = column(p[4], p[5]), b = column(p[6], p[7]);
    const Matrix primaries{r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]};
    const auto white = column(p[0], p[1]);
    const Matrix inverse = Inverse(primaries);
    std::array<double, 3> scale{};
    for (std::size_t i = 0; i < 3; ++i) {
        scale[i] = inverse[3 * i] * white[0] + inverse[3 * i + 1] * white[1] +
                   inverse[3 * i + 2] * white[2];
    }
    Matrix xyz = primaries;
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t c = 0; c < 3; ++c) {
            xyz[3 * row + c] *= scale[c];
        }
    }
    return xyz;
}

} // namespace

std::unique_ptr<HdrToSdr> HdrToSdr::For(const CodedColours& coded) {
    const auto primaries = CodedPrimaries(coded.primaries);
    const auto srgb = CodedPrimaries(1);
    if (!primaries || !HighDynamicRange(coded.transfer)) {
        return nullptr;
    }
    std::unique_ptr<HdrToSdr> made(new HdrToSdr());
    made->hlg_ = coded.transfer == 18;
    for (std::size_t level = 0; level < 256; ++level) {
        const double signal = static_cast<double>(level) / 255;
        made->light_[level] = made->hlg_ ? FromHlg(signal) : FromPq(signal);
    }
    const Matrix toXyz = ToXyz(*primaries);
    made->toSrgb_ = Times(Inverse(ToXyz(*srgb)), toXyz);
    made->luminance_ = {toXyz[3], toXyz[4], toXyz[5]};
    for (std::size_t i = 0; i < made->encoded_.size(); ++i) {
        made->encoded_[i] = ToSrgb(static_cast<double>(i) / (made->encoded_.size() - 1));
    }
    return made;
}

std::uint8_t HdrToSdr::Encoded(double light) const {
    const double at = std::clamp(light, 0.0, 1.0) * static_cast<double>(encoded_.size() - 1);
    return encoded_[static_cast<std::size_t>(std::lround(at))];
}

void HdrToSdr::Apply(std::uint8_t* rgba, std::size_t count) const {
    for (std::uint8_t* p = rgba; p < rgba + 4 * count; p += 4) {
        std::array<double, 3> light{light_[p[0]], light_[p[1]], light_[p[2]]};
        if (hlg_) {
            // BT.2100's system gamma of 1.2 at 1000 cd/m2, on the scene's luminance.
            const double luminance =
                luminance_[0] * light[0] + luminance_[1] * light[1] + luminance_[2] * light[2];
            const double gain = luminance > 0 ? std::pow(luminance, 0.2) * 1000 / kScreenWhite : 0;
            for (double& channel : light) {
                channel *= gain;
            }
        }
        std::array<double, 3> srgb{};
        for (std::size_t c = 0; c < 3; ++c) {
            srgb[c] = std::max(0.0, toSrgb_[3 * c] * light[0] + toSrgb_[3 * c + 1] * light[1] +
                                        toSrgb_[3 * c + 2] * light[2]);
        }
        // Rolled off by the brightest channel, all three alike, so that the hue stays.
        const double brightest = std::max({srgb[0], srgb[1], srgb[2]});
        const double scale = brightest > kKnee ? RolledOff(brightest) / brightest : 1.0;
        for (std::size_t c = 0; c < 3; ++c) {
            p[c] = Encoded(srgb[c] * scale);
        }
    }
}

} // namespace quiltor
