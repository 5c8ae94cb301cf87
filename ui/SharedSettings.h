#pragma once

#include "conversion/TableWriters.h"

#include <string>

namespace quiltor::ui {

class TFormVeld;

// What the two windows share: the conversion settings SourceFile, FillChars and BrowserIndex,
// which the main window keeps, the options dialog shows each time it appears and sets each time
// it closes; and the options dialog itself, which holds the top-row text the writers read, and
// which enters itself here when it is made.
struct SharedSettings {
    std::string SourceFile;
    std::string FillChars;
    int BrowserIndex = 0;
    TFormVeld* FormVeld = nullptr;

    conversion::ConversionSettings ForWriters() const {
        return {SourceFile, FillChars, BrowserIndex};
    }
};

} // namespace quiltor::ui
