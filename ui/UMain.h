#pragma once

#include "conversion/TableTarget.h"
#include "conversion/TableWriters.h"

#include <QMainWindow>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QScrollArea;
class QSplitter;

namespace quiltor {
class ImageControl;
class OpenPictureDialog;
class SaveDialog;
class StatusPanels;
} // namespace quiltor

namespace quiltor::document {
class TextPane;
}

namespace quiltor::ui {

class TFormVeld;

// The main window: the picture on the left, the HTML on the right, the counters below and the
// menu above. Every menu item runs one handler; the window is also the table writers' target,
// reading the picture's pixels and writing lines, counters and the Save item.
class TMainForm final : public QMainWindow, private conversion::TableTarget {
public:
    TMainForm();
    ~TMainForm() override;

    // The options dialog, made after the main window; the writers read its top-row text.
    void UseFormVeld(TFormVeld& formVeld) { formVeld_ = &formVeld; }

    // The three settings the writers take besides the top-row text.
    conversion::ConversionSettings Settings() const {
        return {SourceFile, FillChars, BrowserIndex};
    }

    // The handlers, run through the error handler's guard by the menu and at creation.
    void Close1Click();
    void Open1Click();
    void Save1Click();
    void CreateTable1Click();
    void ClearHTMLcode1Click();
    void FormCreate();
    void Formfield1Click();
    void Edit1Click();
    void About1Click();
    void Fileinfo1Click();

    // A file dropped on the window is opened as "&Open BMP ..." opens the file chosen.
    void FileDropped(const std::string& path);

    // The window's controls.
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Open1;
    QAction* N1;
    QAction* Close1;
    QAction* Save1;
    std::unique_ptr<SaveDialog> SaveDialog1;
    QScrollArea* SBImage;
    ImageControl* ImgInput;
    QSplitter* Splitter1;
    QMenu* Edit1;
    QAction* CreateTable1;
    std::unique_ptr<OpenPictureDialog> OpenPictureDialog1;
    QAction* ClearHTMLcode1;
    StatusPanels* StatusBar;
    QAction* Formfield1;
    QMenu* Info1;
    QMenu* Go1;
    QAction* N3;
    QAction* Compress1; // checkable: choosing it inverts its check mark
    document::TextPane* MHTML;
    QAction* Fileinfo1;
    QAction* N2;
    QAction* About1;

private:
    // The options dialog edits the two settings it shows.
    friend class TFormVeld;

    std::string SourceFile;
    std::string FillChars;
    int BrowserIndex = 0;

    void CreateMenus();
    void CreatePanes();
    void CreateStatusBar();
    void CreateDialogs();
    void ConnectHandlers();
    void AcceptFileDrops();

    void OpenPicture(const std::string& path);
    bool AskClearTable();

    void MakeCompressedTable();
    void MakePlainTable();
    void RunWriter(void (*writer)(conversion::TableTarget&, const conversion::ConversionSettings&));

    // The writers' target.
    int PictureWidth() const override;
    int PictureHeight() const override;
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override;
    void AddLine(std::string_view line) override;
    void SetColumnPanel(int value) override;
    void SetRowPanel(int value) override;
    std::string TopRowText() override;
    void EnableSave() override;

    TFormVeld* formVeld_ = nullptr;
};

} // namespace quiltor::ui
