#pragma once

#include "ui/SharedSettings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quiltor::ui {

// The options dialog "Enter Table field input": the browser the table is meant for, the text in
// every coloured cell and the text of the top row's cells. It shows the main window's browser
// and fill text each time it appears and hands them back each time it closes, however it is
// closed; the top-row text stays here, where the writers read it.
class TFormVeld final : public QDialog {
public:
    // settings: the main window's, which the dialog shows and sets; the dialog enters itself
    // there, for the main window and the writers.
    explicit TFormVeld(SharedSettings& settings);

    void FormClose();
    void CBBrowserChange();
    void BtnOkClick();
    void FormActivate();
    void FormCreate();

    // The dialog's controls.
    QLineEdit* VeldInhoud;
    QComboBox* CBBrowser;
    QPushButton* BtnOk;
    QLineEdit* EdtNC;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* LToprow;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override; // every way of closing ends here

private:
    void CreateControls();
    QLabel* MakeLabel(const QString& caption, const QRect& place);
    void SetTabOrder();
    void ConnectHandlers();

    SharedSettings& settings_;
};

} // namespace quiltor::ui
