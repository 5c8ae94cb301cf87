#pragma once

#include "conversion/PictureSource.h"
#include "conversion/TodayPage.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace quiltor::conversion {

// The size a page is fitted to and what it is shaped by.
struct BudgetShaping {
    int width = 0; // the largest size tried, whose aspect every size tried keeps
    int height = 0;
    std::optional<int> colours; // every size tried brought down to these
    bool dither = false;
    std::uint64_t budget = 0; // bytes the page may take
};

// The picture found and the bytes of its page.
struct FittedPicture {
    std::shared_ptr<PictureSource> picture;
    std::uint64_t bytes = 0;
};

// The largest picture made from source as shaping asks, no more than 16 pixels wide when
// smaller ones are needed, whose page for today takes at most the budget's bytes. Pages are
// counted, not kept, and counting stops as soon as a page is over the budget. The source is read
// once and held. Raises quiltor::Error saying the smallest page reached when none fits. The
// reading and each size tried are told to the job given, if any.
FittedPicture FitToBudget(PictureSource& source, const BudgetShaping& shaping,
                          const TodaySettings& settings, TableJob* told = nullptr);

// How many colours a picture shows.
int CountColours(PictureSource& picture);

} // namespace quiltor::conversion
