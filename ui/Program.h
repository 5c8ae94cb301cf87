#pragma once

#include "ui/UFormVeld.h"
#include "ui/UMain.h"

#include <string>
#include <utility>

namespace quiltor::ui {

// The program's two windows, made in the order the program makes them: the main window, which
// shows the about document as it is made, then the options dialog, hidden. They share the
// conversion settings; both live until the program ends. programFolder: where the program lies,
// where the about document is looked for after the current folder (empty: nowhere else).
struct Program {
    explicit Program(std::string programFolder = {})
        : MainForm(Settings, std::move(programFolder)), FormVeld(Settings) {}

    SharedSettings Settings;
    TMainForm MainForm;
    TFormVeld FormVeld;
};

} // namespace quiltor::ui
