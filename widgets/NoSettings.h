#pragma once

namespace quiltor {

// The program keeps nothing between runs, but Qt's file dialogs would: their history of folders
// goes to the user's configuration folder at exit and comes back at the next start. Called before
// any dialog is made, this points Qt's per-user settings at a folder that can never be made, so
// nothing is read from there or written anywhere.
void KeepNoSettings();

} // namespace quiltor
