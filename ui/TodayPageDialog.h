#pragma once

#include "ui/PageSizeCount.h"
#include "ui/SharedSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quiltor {
class ImageControl;
}

namespace quiltor::ui {

// "Page for today's browsers": whether Create Table writes the page for today, and how: its
// rectangles, the table alone, the picture's size, its cells' size, its colours, the bytes the
// page may take and what screen readers call the picture. It shows the choice each time it opens
// and keeps it on OK; it shows the size of the page the open picture makes, counted at once for
// pictures small enough, on demand for larger ones.
class TodayPageDialog final : public QDialog {
public:
    // settings: the choice the dialog shows and keeps, and the picture's name, which the page's
    // title shows.
    TodayPageDialog(QWidget* owner, SharedSettings& settings, const ImageControl& picture);

    // Shows the choice; true when the user kept what the dialog shows.
    bool Execute();

    // The dialog's controls.
    QCheckBox* On;
    QCheckBox* Merge;
    QCheckBox* Fragment;
    QComboBox* SizeKind; // as it is, a width, a factor
    QSpinBox* Width;
    QDoubleSpinBox* Scale;
    QSpinBox* Cell;
    QSpinBox* Colours; // its least value stands for all colours
    QCheckBox* Dither;
    QComboBox* BudgetKind; // none, e-mail, other
    QSpinBox* Budget;
    QLineEdit* AltText;    // empty: the picture's name
    QCheckBox* Decoration; // no name: the picture is decoration
    QLabel* PageSize;
    QPushButton* Count;

    // The choice as the controls show it.
    TodayChoice Shown() const;
    // Counts the size of the page the shown choice makes, whatever the picture's size. The count
    // runs on a thread of its own: "Counting ..." until it answers.
    void CountPageSize() { ShowPageSize(true); }
    bool CountRunning() const { return count_.Running(); }

private:
    void CreateControls();
    void LayOut();
    void ConnectChanges();
    void Show(const TodayChoice& choice);
    void ShowControls(const TodayChoice& choice);
    void UpdateStates();
    bool CountedAtOnce() const;
    void ShowPageSize(bool counting);

    SharedSettings& settings_;
    const ImageControl& picture_;
    PageSizeCount count_;
};

} // namespace quiltor::ui
