#pragma once

#include "conversion/TableTarget.h"

#include <string>

namespace quiltor::conversion {

// The browser entry that asks for an extra first row of filler cells ("Netscape & IE 3").
inline constexpr int kTopRowBrowserIndex = 1;

// The settings that steer a writer, owned by the main window.
struct ConversionSettings {
    std::string SourceFile{}; // the picture's path; its file-name part goes into the title
    std::string FillChars{};  // put, unescaped, inside every coloured cell
    int BrowserIndex = 0;     // index into the browser list
};

// One cell per pixel, a line at a time or in bulk as saved.
void MakePlainTable(TableTarget& target, const ConversionSettings& settings);
void MakePlainTable(SavedTextTarget& target, const ConversionSettings& settings);

// One cell per horizontal run of equal colours, widened by WIDTH and COLSPAN.
void MakeCompressedTable(TableTarget& target, const ConversionSettings& settings);
void MakeCompressedTable(SavedTextTarget& target, const ConversionSettings& settings);

} // namespace quiltor::conversion
