#pragma once

#include "ui/UFormVeld.h"
#include "ui/UMain.h"

namespace quiltor::ui {

// The program's two windows, made in the order the program makes them: the main window, which
// shows the about document as it is made, then the options dialog, hidden. Both live until the
// program ends.
struct Program {
    Program() : FormVeld(MainForm) { MainForm.UseFormVeld(FormVeld); }

    TMainForm MainForm;
    TFormVeld FormVeld;
};

} // namespace quiltor::ui
