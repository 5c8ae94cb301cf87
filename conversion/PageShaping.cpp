/*
 * Works out the size a picture is shaped to, makes the shaped picture and writes its page for
 * today to the target. The size comes first, so one past the pixel limit is refused before a row
 * is asked for. The picture is then either fitted to a byte budget or resampled and brought down
 * in colours directly. Either way the page writer reads it through a ShapedTarget, which passes
 * the text on and counts its bytes.
 */
#include "conversion/PageShaping.h"

#include "conversion/PageBudget.h"
#include "conversion/Quantizer.h"
#include "conversion/Resampler.h"
#include "conversion/ShapedTarget.h"
#include "conversion/StagedPicture.h"
#include "picture/BitmapDecoder.h"
#include "platform/Error.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>

namespace quiltor::conversion {

namespace {

// The size the shaping resamples a picture to: a side given alone keeps the aspect; no side is
// less than one pixel. Raises when the result passes the pixel limit.
std::pair<int, int> ResampledSize(int width, int height, const PageShaping& shaping) {
    // An unshaped size goes back as it is, without the limit check below; an empty side also
    // leaves here, before the divisions by width and height.
    if ((!shaping.scale && !shaping.width && !shaping.height) || width == 0 || height == 0) {
        return {width, height};
    }
    const auto side = [](double pixels) {
        return static_cast<std::int64_t>(std::max(1.0, std::round(pixels)));
    };
    std::int64_t newWidth = width;
    std::int64_t newHeight = height;
    if (shaping.scale) {
        newWidth = side(width * *shaping.scale);
        newHeight = side(height * *shaping.scale);
    } else {
        // A scale takes precedence over sides, and with both sides given the aspect is not kept.
        // From 800 x 600, a width of 200 alone gives a height of 600 * 200 / 800 = 150.
        newWidth = shaping.width ? *shaping.width
                                 : side(static_cast<double>(width) * *shaping.height / height);
        newHeight = shaping.height ? *shaping.height
                                   : side(static_cast<double>(height) * *shaping.width / width);
    }
    // Holding each side to INT_MAX first keeps the product within 64 bits.
    if (newWidth > INT_MAX || newHeight > INT_MAX ||
        static_cast<std::uint64_t>(newWidth) * static_cast<std::uint64_t>(newHeight) >
            kMaxBitmapPixels) {
        throw Error("the picture resampled would be larger than " +
                    std::to_string(kMaxBitmapPixels) + " pixels");
    }
    return {static_cast<int>(newWidth), static_cast<int>(newHeight)};
}

// The picture resampled and its colours brought down as the shaping asks, or the source itself.
class ShapedPicture {
public:
    ShapedPicture(PictureSource& source, std::pair<int, int> size, const PageShaping& shaping,
                  TableJob& job)
        : shown_(&source) {
        if (size != std::pair{source.Width(), source.Height()}) {
            StagedPicture read(source, job, "resampling");
            resampled_.emplace(read, size.first, size.second);
            shown_ = &*resampled_;
        }
        if (shaping.colours) {
            // libimagequant's own work, after the reading, tells nothing of how far it is.
            job.StageProgress("choosing colours", 0, 0);
            quantized_.emplace(*shown_, *shaping.colours, shaping.dither);
            shown_ = &*quantized_;
        }
    }
    PictureSource& Shown() { return *shown_; }

private:
    std::optional<ResampledPicture> resampled_;
    std::optional<QuantizedPicture> quantized_;
    // Points at the source or into one of the members above, so the object must stay where it was
    // built: a copy would point into the old one.
    PictureSource* shown_;
};

} // namespace

std::int64_t ShapedPixels(int width, int height, const PageShaping& shaping) {
    const auto [shapedWidth, shapedHeight] = ResampledSize(width, height, shaping);
    return std::int64_t{shapedWidth} * shapedHeight;
}

ShapedPage WriteShapedTodayPage(SavedTextTarget& target, const TodaySettings& settings,
                                const PageShaping& shaping) {
    JobPicture original(target);
    const std::pair<int, int> size = ResampledSize(original.Width(), original.Height(), shaping);
    ShapedPage page;
    // Only one of these two is filled, but both outlive the branches so that shown stays valid
    // until the page is written.
    std::optional<ShapedPicture> shaped;
    std::shared_ptr<PictureSource> fitted;
    PictureSource* shown = nullptr;
    if (shaping.budget) {
        fitted = FitToBudget(original,
                             {.width = size.first,
                              .height = size.second,
                              .colours = shaping.colours,
                              .dither = shaping.dither,
                              .budget = *shaping.budget},
                             settings, &target)
                     .picture;
        shown = fitted.get();
        page.colours = CountColours(*shown);
    } else {
        shaped.emplace(original, size, shaping, target);
        shown = &shaped->Shown();
    }
    ShapedTarget writing(target, *shown);
    page.cells = MakeTodayPage(writing, settings);
    // Read after the page is made, since the count grows with each piece of text handed on.
    page.bytes = writing.Bytes();
    page.width = shown->Width();
    page.height = shown->Height();
    return page;
}

} // namespace quiltor::conversion
