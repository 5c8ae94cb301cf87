#pragma once

#include "conversion/PageShaping.h"
#include "conversion/TableWriters.h"
#include "conversion/TodayPage.h"

#include <string>

namespace quiltor::ui {

class TFormVeld;

// The page for today as its dialog sets it: off until the user turns it on; then Create Table
// writes it, the picture shaped as asked, instead of the window's page.
struct TodayChoice {
    bool on = false;
    conversion::TodaySettings page; // its name is the picture's, set when the page is written
    conversion::PageShaping shaping;
};

// What the two windows share: the conversion settings SourceFile, FillChars and BrowserIndex,
// which the main window keeps, the options dialog shows each time it appears and sets each time
// it closes; and the options dialog itself, which holds the top-row text the writers read, and
// which enters itself here when it is made; and the page for today's settings.
struct SharedSettings {
    std::string SourceFile;
    std::string FillChars;
    int BrowserIndex = 0;
    TFormVeld* FormVeld = nullptr;
    TodayChoice Today;

    conversion::ConversionSettings ForWriters() const {
        return {SourceFile, FillChars, BrowserIndex};
    }
};

} // namespace quiltor::ui
