#pragma once

#include <QMessageBox>
#include <string_view>

namespace quiltor {

// The kinds of message box the program shows, each with its caption and icon: "Information",
// "Confirm".
enum class MsgDlgType { Information, Confirmation };

// Shows text in a modal message box centred on the screen and returns the button chosen. Yes,
// or else OK, is the default button; No, or else OK, answers Escape. Line breaks in text
// ("\n\r" and "\r\n" alike) are shown as line breaks, and nothing in it is read as markup.
QMessageBox::StandardButton MessageDlg(std::string_view text, MsgDlgType type,
                                       QMessageBox::StandardButtons buttons);

// Shows a message box with the caption, icon and one OK button given; what the application's
// error handler shows.
void ShowMessageBox(std::string_view text, const QString& caption, QMessageBox::Icon icon);

} // namespace quiltor
