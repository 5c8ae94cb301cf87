#pragma once

#include "conversion/TableWriters.h"
#include "ui/SharedSettings.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QUrl>
#include <functional>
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

class BrowserPages;
class TodayPageDialog;

// The main window: the picture on the left, the HTML on the right, the counters below and the
// menu above. Every menu item runs one handler; the table writers write into the window through
// a WindowTableTarget.
class TMainForm final : public QMainWindow {
public:
    // settings: shared with the options dialog, which enters itself there when it is made.
    // programFolder: where the program lies, where its about document is looked for when the
    // current folder has none; empty for the current folder alone.
    explicit TMainForm(SharedSettings& settings, std::string programFolder = {});
    ~TMainForm() override;

    // The three settings the writers take besides the top-row text.
    conversion::ConversionSettings Settings() const { return settings_.ForWriters(); }

    // The handlers, run through the error handler's guard by the menu and at creation.
    void Close1Click();
    void Open1Click();
    void Save1Click();
    void SaveAsEmail1Click();
    void File1Click();
    void CreateTable1Click();
    void ClearHTMLcode1Click();
    void FormCreate();
    void Formfield1Click();
    void Edit1Click();
    void About1Click();
    void Fileinfo1Click();
    void PageForToday1Click();
    void ShowInBrowser1Click();

    // A file dropped on the window is opened as "&Open BMP ..." opens the file chosen.
    void FileDropped(const std::string& path);
    // The picture named on the command line, opened the same way, through the error guard.
    void OpenAtStart(const std::string& path);

    // The window's controls.
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Open1;
    QAction* N1;
    QAction* Close1;
    QAction* Save1;
    std::unique_ptr<SaveDialog> SaveDialog1;
    QAction* SaveAsEmail1; // enabled while the pane holds a page for today
    std::unique_ptr<SaveDialog> SaveDialog2;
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
    QAction* PageForToday1;
    std::unique_ptr<TodayPageDialog> TodayPageDialog1;
    QAction* ShowInBrowser1;

    // What opens a page in the desktop's browser: QDesktopServices, or a test's stand-in.
    void SetBrowserOpener(std::function<bool(const QUrl&)> opener) {
        openInBrowser_ = std::move(opener);
    }

private:
    // SourceFile, FillChars and BrowserIndex.
    SharedSettings& settings_;
    std::string programFolder_;

    // An item of a menu, with its shortcut, running its handler through the error guard.
    QAction* AddItem(QMenu* menu, const char* caption, void (TMainForm::*handler)(),
                     const QKeySequence& shortcut = {});
    void CreateMenus();
    void CreatePanes();
    void CreateStatusBar();
    void CreateDialogs();
    void AcceptFileDrops();

    void OpenPicture(const std::string& path);
    bool AskClearTable();

    void MakeCompressedTable();
    void MakePlainTable();
    void MakeTodayPage();
    void RunWriter(void (*writer)(conversion::TableTarget&, const conversion::ConversionSettings&));
    void RunWriting(const std::function<void()>& write);

    std::function<bool(const QUrl&)> openInBrowser_;
    // Pages shown in the browser lie here until the program ends.
    std::unique_ptr<BrowserPages> browserPages_;
};

} // namespace quiltor::ui
