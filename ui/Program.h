#pragma once

#include "ui/UFormVeld.h"
#include "ui/UMain.h"

namespace quiltor::ui {

// The program's two windows, made in the order the program makes them: the main window, which
// shows the about document as it is made, then the options dialog, hidden. They share the
// conversion settings; both live until the program ends.
struct Program {
    SharedSettings Settings;
    TMainForm MainForm{Settings};
    TFormVeld FormVeld{Settings};
};

} // namespace quiltor::ui
