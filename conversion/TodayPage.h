#pragma once

#include "conversion/TableTarget.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quiltor::conversion {

// What shapes the page for today.
struct TodaySettings {
    std::string name{};    // the picture's name, for the title (bytes not UTF-8: windows-1252)
    bool plain = false;    // one cell per pixel
    bool merge = true;     // equal-colour rectangles as one cell; runs alone when off
    bool fragment = false; // the table alone, for pasting into a page or an e-mail
    int cell = 1;          // screen pixels a side of each picture pixel shows as, 1 to 64
    // What assistive technology names the picture: the name without its folder when not given;
    // empty marks the picture as decoration.
    std::optional<std::string> alt{};
};
inline constexpr int kMaxCell = 64;

// The page today's browsers and e-mail clients show pixel for pixel at its top left: HTML
// attributes and inline styles only, colours as six digits, sizes given once (the columns' width
// in one col, a row's height on its first cell), no optional end tags, a table row a line. UTF-8
// with LF line ends; a whole document with the picture's name as title unless a fragment. The
// table is one image to assistive technology. Returns the number of cells written.
std::uint64_t MakeTodayPage(SavedTextTarget& target, const TodaySettings& settings);

} // namespace quiltor::conversion
