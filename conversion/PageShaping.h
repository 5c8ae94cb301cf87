#pragma once

#include "conversion/TableTarget.h"
#include "conversion/TodayPage.h"

#include <cstdint>
#include <optional>

namespace quiltor::conversion {

// How the picture is shaped before its page for today is written.
struct PageShaping {
    std::optional<int> width{};            // resampled to these sides, the other one following
    std::optional<int> height{};           // the aspect when only one is given
    std::optional<double> scale{};         // or by this factor
    std::optional<int> colours{};          // brought down to at most these, 2 to 256
    bool dither = false;                   // with dithering
    std::optional<std::uint64_t> budget{}; // reduced until its page takes at most these bytes
};

// What was written.
struct ShapedPage {
    int width = 0; // of the picture as shaped
    int height = 0;
    std::uint64_t cells = 0;
    std::uint64_t bytes = 0;
    int colours = 0; // how many the page shows; counted only for a budget
};

// The pixels a picture of width x height has once resampled as the shaping asks, which the time
// its page takes goes by. Raises when they pass the pixel limit.
std::int64_t ShapedPixels(int width, int height, const PageShaping& shaping);

// Shapes the target's picture and writes its page for today to the target, once. With a budget,
// the largest picture of the same aspect (and the colours asked) whose page fits is found by
// counting the bytes of the pages it would make; raises quiltor::Error saying the smallest page
// reached when even one 16 pixels on its longer side does not fit. Raises when a size passes the
// pixel limit.
ShapedPage WriteShapedTodayPage(SavedTextTarget& target, const TodaySettings& settings,
                                const PageShaping& shaping);

} // namespace quiltor::conversion
