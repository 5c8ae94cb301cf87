#include "conversion/PageBudget.h"

#include "conversion/ByteCounter.h"
#include "conversion/HeldPicture.h"
#include "conversion/Quantizer.h"
#include "conversion/Resampler.h"
#include "conversion/StagedPicture.h"
#include "platform/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace quiltor::conversion {

namespace {

// The smallest picture tried is this many pixels on its longer side.
constexpr int kSmallestSide = 16;
// Sizes this many times smaller than the source are resampled from the source reduced by as much
// once, not from the source each time.
constexpr int kReductionHeld = 16;

class BudgetSearch {
public:
    BudgetSearch(PictureSource& source, const BudgetShaping& shaping, const TodaySettings& settings,
                 TableJob* told)
        : held_(Held(source, told)), shaping_(shaping), settings_(settings), told_(told) {}

    // The widest first: the picture unresampled may well fit where resampled ones do not, as
    // resampling adds colours to flat art. Then doubled from the narrowest until a page is over,
    // and halved between the last that fits and the first over: large pictures, costly to shape,
    // are tried only when smaller ones fit.
    FittedPicture Fit() {
        const int widest = shaping_.width;
        if (Try(widest)) {
            return std::move(best_);
        }
        const int narrowest = Narrowest();
        if (!Try(narrowest)) {
            // The count stopped at the budget: a page of millions of cells is not counted whole
            // only to be told.
            throw Error("its page does not fit in " + Bytes(shaping_.budget) + ": even at " +
                        std::to_string(narrowest) + " x " + std::to_string(HeightFor(narrowest)) +
                        " pixels it takes more than " + Bytes(shaping_.budget));
        }
        int fits = narrowest;
        int over = widest;
        while (fits * 2 < over) {
            if (!Try(fits * 2)) {
                over = fits * 2;
                break;
            }
            fits *= 2;
        }
        while (over - fits > 1) {
            const int middle = fits + (over - fits) / 2;
            (Try(middle) ? fits : over) = middle;
        }
        return std::move(best_);
    }

private:
    static std::string Bytes(std::uint64_t bytes) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }

    // The width at which the longer side is kSmallestSide, so that a tall picture is tried as
    // small as a wide one.
    int Narrowest() const {
        const int widest = shaping_.width;
        if (shaping_.width >= shaping_.height) {
            return std::min(kSmallestSide, widest);
        }
        const double width =
            std::round(static_cast<double>(kSmallestSide) * shaping_.width / shaping_.height);
        return std::clamp(static_cast<int>(width), 1, widest);
    }

    int HeightFor(int width) const {
        const double height =
            std::round(static_cast<double>(shaping_.height) * width / shaping_.width);
        return static_cast<int>(std::max(1.0, height));
    }

    // Whether the page of the picture width pixels wide fits, counted no further than the
    // budget; the picture is kept when it does.
    bool Try(int width) {
        if (told_ != nullptr) {
            told_->StageProgress("fitting to " + Bytes(shaping_.budget) + ", trying " +
                                     std::to_string(width) + " x " +
                                     std::to_string(HeightFor(width)),
                                 0, 0);
        }
        std::shared_ptr<PictureSource> picture = Shaped(width, HeightFor(width));
        ByteCounter counter(*picture, shaping_.budget);
        try {
            MakeTodayPage(counter, settings_);
        } catch (const ByteCounter::OverLimit&) {
            return false;
        }
        best_ = {std::move(picture), counter.Bytes()};
        return true;
    }

    // Each size's colours are brought to one palette, chosen once for the picture as it is.
    std::shared_ptr<PictureSource> Shaped(int width, int height) {
        std::shared_ptr<PictureSource> picture = Resampled(width, height);
        if (shaping_.colours) {
            if (!palette_) {
                palette_ = std::make_unique<ColourPalette>(*held_, *shaping_.colours);
            }
            picture = std::make_shared<QuantizedPicture>(*picture, *palette_, shaping_.dither);
        }
        return picture;
    }

    std::shared_ptr<PictureSource> Resampled(int width, int height) {
        if (width == held_->Width() && height == held_->Height()) {
            return held_;
        }
        const int reducedWidth = ReducedSide(held_->Width());
        const int reducedHeight = ReducedSide(held_->Height());
        if (width > reducedWidth || height > reducedHeight) {
            return std::make_shared<ResampledPicture>(*held_, width, height);
        }
        if (!reduced_) {
            reduced_ = std::make_shared<ResampledPicture>(*held_, reducedWidth, reducedHeight);
        }
        return std::make_shared<ResampledPicture>(*reduced_, width, height);
    }

    // A side of the copy smaller sizes are made from: kReductionHeld times smaller, and no longer
    // than the resampler takes at once, so that a header declaring 2^28 pixels in a row costs
    // one pass over them.
    static int ReducedSide(int side) {
        const int reduced = (side + kReductionHeld - 1) / kReductionHeld;
        return std::min(reduced, std::max(ResampledPicture::kLongestScaledSide, 1));
    }

    static std::shared_ptr<HeldPicture> Held(PictureSource& source, TableJob* told) {
        if (told == nullptr) {
            return std::make_shared<HeldPicture>(source);
        }
        StagedPicture read(source, *told, "reading");
        return std::make_shared<HeldPicture>(read);
    }

    std::shared_ptr<HeldPicture> held_;
    std::shared_ptr<ResampledPicture> reduced_;
    std::unique_ptr<ColourPalette> palette_;
    const BudgetShaping& shaping_;
    const TodaySettings& settings_;
    TableJob* told_;
    FittedPicture best_;
};

} // namespace

FittedPicture FitToBudget(PictureSource& source, const BudgetShaping& shaping,
                          const TodaySettings& settings, TableJob* told) {
    return BudgetSearch(source, shaping, settings, told).Fit();
}

int CountColours(PictureSource& picture) {
    std::vector<bool> seen(std::size_t{1} << 24);
    std::vector<Colour> row(static_cast<std::size_t>(picture.Width()));
    int colours = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        picture.ReadRow(y, 0, row);
        for (const Colour colour : row) {
            if (!seen[colour & 0xFFFFFF]) {
                seen[colour & 0xFFFFFF] = true;
                ++colours;
            }
        }
    }
    return colours;
}

} // namespace quiltor::conversion
