/*
 * Builds the main window and carries out its menu commands: a picture is loaded into the left
 * pane, a writer turns it into HTML lines in the right one, and that text is saved, mailed or
 * shown in a browser. The commands unlock one another through enabled items: opening a picture
 * enables Create Table, and a writer that finishes enables Save. settings_ carries the source file
 * name and the options from one command to the next. Handlers report failure by throwing and leave
 * the message to the guard they run under.
 */
#include "ui/UMain.h"

#include "conversion/EmailDraft.h"
#include "conversion/PageShaping.h"
#include "document/FileInfo.h"
#include "document/TextPane.h"
#include "picture/formats/PictureFormats.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "ui/AboutDocument.h"
#include "ui/BrowserPages.h"
#include "ui/TodayPageDialog.h"
#include "ui/UFormVeld.h"
#include "ui/WindowTableTarget.h"
#include "ui/WindowTodayTarget.h"
#include "widgets/ErrorHandler.h"
#include "widgets/FileDialogs.h"
#include "widgets/FileDrops.h"
#include "widgets/FormLayout.h"
#include "widgets/ImageControl.h"
#include "widgets/MessageDlg.h"
#include "widgets/ModalDialogs.h"
#include "widgets/StatusPanels.h"

#include <QAction>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <ctime>
#include <filesystem>

namespace quiltor::ui {

namespace {

// Sizes are in design units, and each goes through DesignScale before it reaches a widget.
constexpr QSize kOuterSize(544, 375);
constexpr int kPicturePaneWidth = 200;
constexpr int kSplitterWidth = 5;
constexpr int kImageSideAtStart = 105;
constexpr int kStatusBarHeight = 19;
// These follow the two panels that WindowTableTarget numbers 0 and 1 for its counters.
constexpr int kWidthPanel = 2;
constexpr int kHeightPanel = 3;

} // namespace

// The order of the steps matters: CreateDialogs hands on *ImgInput, and AcceptFileDrops watches
// viewports inside both panes, so CreatePanes has to run before them.
TMainForm::TMainForm(SharedSettings& settings, std::string programFolder)
    : settings_(settings), programFolder_(std::move(programFolder)),
      openInBrowser_(&QDesktopServices::openUrl), browserPages_(std::make_unique<BrowserPages>()) {
    setWindowTitle(QStringLiteral("Quiltor Converter V1.1"));
    setFont(FormFont());
    CreateMenus();
    CreatePanes();
    CreateStatusBar();
    CreateDialogs();
    AcceptFileDrops();
    new FramePlacement(*this, DesignScale()(kOuterSize), FramePlacement::When::FirstShowing);
    MHTML->setFocus();
    // Guarded because no signal calls it: a failure here becomes a message box instead of an
    // exception that would undo the construction of the window.
    RunGuarded([this] { FormCreate(); });
}

// Defined here, where BrowserPages and the dialogs are complete types, as their unique_ptr members
// need in order to delete them.
TMainForm::~TMainForm() = default;

QAction* TMainForm::AddItem(QMenu* menu, const char* caption, void (TMainForm::*handler)(),
                            const QKeySequence& shortcut) {
    QAction* item = menu->addAction(QString::fromUtf8(caption));
    item->setShortcut(shortcut);
    // A null member pointer must not be called, so such an item gets no connection and only keeps
    // its own state.
    if (handler != nullptr) {
        connect(item, &QAction::triggered, this,
                [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    }
    return item;
}

void TMainForm::CreateMenus() {
    MainMenu1 = menuBar();
    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    Open1 = AddItem(File1, "&Open BMP ...", &TMainForm::Open1Click, QKeySequence::Open);
    Save1 = AddItem(File1, "&Save HTML ...", &TMainForm::Save1Click, QKeySequence::Save);
    // Stays disabled until a writer calls its target's Finished; a disabled action ignores its
    // shortcut as well.
    Save1->setEnabled(false);
    SaveAsEmail1 = AddItem(File1, "Save as &E-mail ...", &TMainForm::SaveAsEmail1Click);
    SaveAsEmail1->setEnabled(false);
    connect(File1, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { File1Click(); }); });
    N1 = File1->addSeparator();
    Close1 = AddItem(File1, "&Close", &TMainForm::Close1Click);

    Go1 = MainMenu1->addMenu(QStringLiteral("&Go!"));
    CreateTable1 = AddItem(Go1, "&Create Table", &TMainForm::CreateTable1Click, Qt::Key_F5);
    CreateTable1->setEnabled(false);
    ShowInBrowser1 = AddItem(Go1, "Show in &Browser", &TMainForm::ShowInBrowser1Click, Qt::Key_F9);
    // enabledChanged reports changes only, and Save1 was disabled before the connection below is
    // made, so the starting state is set by hand.
    ShowInBrowser1->setEnabled(false);
    // A page can be shown once it can be saved.
    connect(Save1, &QAction::enabledChanged, ShowInBrowser1, &QAction::setEnabled);
    N3 = Go1->addSeparator();
    ClearHTMLcode1 = AddItem(Go1, "C&lear HTML-code", &TMainForm::ClearHTMLcode1Click);

    Edit1 = MainMenu1->addMenu(QStringLiteral("&Options"));
    connect(Edit1, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { Edit1Click(); }); });
    Formfield1 = AddItem(Edit1, "&Browser and Field values ...", &TMainForm::Formfield1Click);
    // A checkable item inverts its own check mark when chosen, which is the whole of
    // Compress1Click; the writers read the mark.
    Compress1 = AddItem(Edit1, "&Compress", nullptr);
    Compress1->setCheckable(true);
    Compress1->setChecked(true);
    PageForToday1 =
        AddItem(Edit1, "&Page for today's browsers ...", &TMainForm::PageForToday1Click);

    Info1 = MainMenu1->addMenu(QStringLiteral("&Info"));
    Fileinfo1 = AddItem(Info1, "&File info", &TMainForm::Fileinfo1Click);
    N2 = Info1->addSeparator();
    About1 = AddItem(Info1, "&About", &TMainForm::About1Click);
}

void TMainForm::CreatePanes() {
    const DesignScale scale;
    ImgInput = new ImageControl;
    ImgInput->SetSize(scale(kImageSideAtStart), scale(kImageSideAtStart));
    SBImage = new QScrollArea;
    // The control keeps the size it is given, and scroll bars appear when a picture is larger than
    // the pane.
    SBImage->setWidgetResizable(false);
    SBImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SBImage->setWidget(ImgInput);

    MHTML = new document::TextPane;

    // The splitter's handle lies between the two panes; dragging it changes the width of the
    // picture pane, and a wider window widens the text pane alone.
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->addWidget(SBImage);
    Splitter1->addWidget(MHTML);
    Splitter1->setHandleWidth(scale(kSplitterWidth));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // The two widths add up to more than the window has; QSplitter fits them to the room there is.
    Splitter1->setSizes({scale(kPicturePaneWidth), scale(kOuterSize.width())});
    setCentralWidget(Splitter1);
}

void TMainForm::CreateStatusBar() {
    StatusBar = new StatusPanels;
    StatusBar->setFixedHeight(DesignScale()(kStatusBarHeight));
    // Column and Row take their indexes from WindowTableTarget, which counts in those panels
    // during a run. The four indexes must stay distinct, or one panel would overwrite another.
    const std::pair<int, const char*> panels[] = {{WindowTableTarget::kColumnPanel, "Column"},
                                                  {WindowTableTarget::kRowPanel, "Row"},
                                                  {kWidthPanel, "Width"},
                                                  {kHeightPanel, "Height"}};
    for (const auto& [panel, name] : panels) {
        StatusBar->SetPanelName(panel, QString::fromUtf8(name));
        StatusBar->SetPanelText(panel, QStringLiteral("0"));
    }
    setStatusBar(StatusBar);
}

void TMainForm::CreateDialogs() {
    // A filter is a row of captions and patterns parted by '|', which NameFilters reads in pairs.
    // The first pair here becomes "HTML Files (*.htm, *.html) (*.htm *.html)", and the pattern
    // "*.*" becomes "*".
    SaveDialog1 = std::make_unique<SaveDialog>(
        this,
        "HTML Files (*.htm, *.html)|*.htm;*.html|Text file (*.txt)|*.txt|All files (*.*)|*.*");
    SaveDialog2 =
        std::make_unique<SaveDialog>(this, "E-mail drafts (*.eml)|*.eml|All files (*.*)|*.*");
    TodayPageDialog1 = std::make_unique<TodayPageDialog>(this, settings_, *ImgInput);
    OpenPictureDialog1 = std::make_unique<OpenPictureDialog>(
        this,
        "Bitmaps (*.bmp)|*.bmp|All pictures|" + AllPicturePatterns() + "|All Files (*.*)|*.*");
}

void TMainForm::AcceptFileDrops() {
    auto* drops = new FileDrops(this, [this](const std::string& path) {
        // RunGuarded calls the lambda before it returns, so holding path by reference is enough.
        RunGuarded([this, &path] { FileDropped(path); });
    });
    drops->Watch(*this);
    drops->Watch(*SBImage->viewport());
    // The pane's views take drops of text themselves.
    for (QAbstractScrollArea* view : MHTML->findChildren<QAbstractScrollArea*>()) {
        drops->Watch(*view->viewport());
    }
}

void TMainForm::FormCreate() {
    About1Click();
}

void TMainForm::Open1Click() {
    if (!OpenPictureDialog1->Execute()) {
        return;
    }
    OpenPicture(OpenPictureDialog1->FileName());
}

void TMainForm::FileDropped(const std::string& path) {
    // The next open dialog starts at the dropped file, as it would after choosing it there.
    OpenPictureDialog1->SetFileName(path);
    OpenPicture(path);
}

void TMainForm::OpenAtStart(const std::string& path) {
    RunGuarded([this, &path] { FileDropped(path); });
}

void TMainForm::OpenPicture(const std::string& path) {
    settings_.SourceFile = path;
    ImgInput->LoadFromFile(path);
    const Picture& picture = ImgInput->GetPicture();
    // WindowTableTarget asks the control, not the picture, for width and height, so the starting
    // square has to give way to the picture's size before a table can be made.
    ImgInput->SetSize(picture.Width(), picture.Height());
    StatusBar->SetPanelText(kWidthPanel, QString::number(ImgInput->Width()));
    StatusBar->SetPanelText(kHeightPanel, QString::number(ImgInput->Height()));
    // Reached only when the load did not throw.
    CreateTable1->setEnabled(true);
}

void TMainForm::Save1Click() {
    // The suggestion is worked out afresh from the source file each time, so a name typed at an
    // earlier save is not offered again.
    SaveDialog1->SetFileName(document::SuggestedSaveName(settings_.SourceFile));
    if (!SaveDialog1->Execute()) {
        return;
    }
    MHTML->Lines().SaveToFile(SaveDialog1->FileName());
}

// A draft message of the pane's page for today, as quiltor-convert --eml writes it for the same
// picture and settings.
void TMainForm::SaveAsEmail1Click() {
    // The item's state dates from the last time the File menu opened. Working it out again stops a
    // call that came another way from mailing a page the pane no longer holds.
    File1Click();
    if (!SaveAsEmail1->isEnabled()) {
        return;
    }
    const std::string name(ExtractFileName(settings_.SourceFile));
    // Only the last extension is replaced: cat.bmp suggests cat.eml, and cat.old.bmp suggests
    // cat.old.eml.
    SaveDialog2->SetFileName(std::filesystem::path(name).replace_extension(".eml").string());
    if (!SaveDialog2->Execute()) {
        return;
    }
    // For cat.bmp the subject is "cat.bmp". The plain text is the alt text, or the same name when
    // no alt text is set; one that is set but empty is used as it is.
    conversion::EmailDraft draft({.subject = name,
                                  .plainText = settings_.Today.page.alt.value_or(name),
                                  .date = std::time(nullptr)});
    // Commit comes last, reached only when head, body and end have been written in that order
    // without an exception.
    AtomicFile file(SaveDialog2->FileName(), Durability::Synced);
    file.Write(draft.Head());
    file.Write(draft.Encode(MHTML->Text()));
    file.Write(draft.Finish());
    file.Commit();
}

void TMainForm::File1Click() {
    SaveAsEmail1->setEnabled(Save1->isEnabled() &&
                             MHTML->HeldPage() == document::TextPane::Page::Today);
}

void TMainForm::Close1Click() {
    close();
}

void TMainForm::CreateTable1Click() {
    // Either test failing means the pane is not in table mode, as after About. It is switched
    // before IsEmpty is asked, so the question below concerns what the pane holds in table mode.
    if (!MHTML->PlainText() || MHTML->ReadOnly()) {
        MHTML->EnterTableMode();
    }
    // On No the new document goes below the text already there.
    if (!MHTML->IsEmpty() && AskClearTable()) {
        MHTML->SetText("");
    }
    // The page for today is tested first, so while it is on, the Compress mark plays no part in
    // choosing the writer.
    if (settings_.Today.on) {
        MakeTodayPage();
    } else if (Compress1->isChecked()) {
        MakeCompressedTable();
    } else {
        MakePlainTable();
    }
}

void TMainForm::ClearHTMLcode1Click() {
    MHTML->Clear();
}

void TMainForm::Edit1Click() {
    ClearHTMLcode1->setEnabled(!MHTML->IsEmpty());
}

void TMainForm::Formfield1Click() {
    // The options dialog must have entered itself in settings_ before this or RunWriter runs,
    // since both dereference the pointer.
    ShowModal(*settings_.FormVeld);
}

void TMainForm::PageForToday1Click() {
    TodayPageDialog1->Execute();
}

void TMainForm::ShowInBrowser1Click() {
    const std::string page = browserPages_->PageFor(settings_.SourceFile);
    // A page to look at now, made again at will: not worth waiting for the disk.
    MHTML->Lines().SaveToFile(page, Durability::Quick);
    // fromLocalFile keeps characters such as '#' in the path from being read as parts of a URL. A
    // false result is turned into an exception so that the guard shows it.
    if (!openInBrowser_(QUrl::fromLocalFile(QString::fromStdString(page)))) {
        throw Error("Cannot start a browser to show " + page + ".");
    }
}

void TMainForm::Fileinfo1Click() {
    auto lines = MHTML->Lines();
    const document::FileInfoFacts facts{.SourceFile = settings_.SourceFile,
                                        .Width = ImgInput->Width(),
                                        .Height = ImgInput->Height(),
                                        .LineCount = lines.Count(),
                                        .TextLength = lines.TextLength()};
    MessageDlg(document::FileInfoMessage(facts), MsgDlgType::Information, QMessageBox::Ok);
}

void TMainForm::About1Click() {
    // About mode is read-only without being plain text. In that mode there is no table to lose, so
    // the question and the clearing are skipped, but the document is entered again.
    const bool aboutMode = !MHTML->PlainText() && MHTML->ReadOnly();
    if (!aboutMode) {
        if (!AskClearTable()) {
            return;
        }
        MHTML->Clear();
    }
    MHTML->EnterAboutMode(AboutDocumentPath(programFolder_));
}

// Only Yes counts as consent. After another answer the callers differ: About1Click gives up, while
// CreateTable1Click carries on below the old text.
bool TMainForm::AskClearTable() {
    return MessageDlg("Clear current table?", MsgDlgType::Confirmation,
                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TMainForm::MakeCompressedTable() {
    RunWriter(conversion::MakeCompressedTable);
}

void TMainForm::MakePlainTable() {
    RunWriter(conversion::MakePlainTable);
}

void TMainForm::MakeTodayPage() {
    WindowTodayTarget target(*ImgInput, *MHTML, *StatusBar, *Save1);
    // A copy, so that the name set for this run does not get into the shared settings.
    conversion::TodaySettings page = settings_.Today.page;
    page.name = settings_.SourceFile;
    // Names the kind of page before its first line is written; File1Click later looks for this
    // kind when it decides whether the pane can be mailed.
    MHTML->StartPage(document::TextPane::Page::Today);
    RunWriting([&] { conversion::WriteShapedTodayPage(target, page, settings_.Today.shaping); });
}

// Both table writers share this path and differ only in the function passed. The top-row text is
// not part of Settings(), so the target is given the dialog's edit and reads it when the writer
// asks.
void TMainForm::RunWriter(void (*writer)(conversion::TableTarget&,
                                         const conversion::ConversionSettings&)) {
    WindowTableTarget target(*ImgInput, *MHTML, *StatusBar, *Save1, *settings_.FormVeld->EdtNC);
    MHTML->StartPage(document::TextPane::Page::Window);
    RunWriting([&] { writer(target, Settings()); });
}

void TMainForm::RunWriting(const std::function<void()>& write) {
    // The writer takes no events until it ends: the window is painted once before, so nothing
    // of a message box just closed stays on it. While the writer runs only the status bar is
    // repainted; painting the pane as well would slow the writer down by half. Panes and
    // counters show where it ended however it ends.
    PaintUncovered(*this);
    // Runs on both ways out, since a pane left with updates off would not be repainted. It comes
    // before Flush, so updates are on again even if Flush throws.
    const auto finish = [this] {
        MHTML->setUpdatesEnabled(true);
        StatusBar->ShowCounters();
    };
    MHTML->setUpdatesEnabled(false);
    try {
        write();
    } catch (...) {
        finish();
        MHTML->Flush();
        // Passes the writer's own exception on to the guard, after the pane has been flushed as it
        // is after a success.
        throw;
    }
    finish();
    // Outside the try block, so an exception from this Flush does not run finish a second time.
    MHTML->Flush();
}

} // namespace quiltor::ui
