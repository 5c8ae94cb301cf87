#include "ui/UMain.h"

#include "document/FileInfo.h"
#include "document/TextPane.h"
#include "ui/UFormVeld.h"
#include "widgets/ErrorHandler.h"
#include "widgets/FileDialogs.h"
#include "widgets/FileDrops.h"
#include "widgets/FormLayout.h"
#include "widgets/ImageControl.h"
#include "widgets/MessageDlg.h"
#include "widgets/ModalDialogs.h"
#include "widgets/StatusPanels.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>

namespace quiltor::ui {

namespace {

constexpr QSize kOuterSize(544, 375);
constexpr int kPicturePaneWidth = 200;
constexpr int kSplitterWidth = 5;
constexpr int kImageSideAtStart = 105;
constexpr int kStatusBarHeight = 19;
constexpr int kColumnPanel = 0;
constexpr int kRowPanel = 1;
constexpr int kWidthPanel = 2;
constexpr int kHeightPanel = 3;

} // namespace

TMainForm::TMainForm() {
    setWindowTitle(QStringLiteral("Quiltor Converter V1.1"));
    setFont(FormFont());
    CreateMenus();
    CreatePanes();
    CreateStatusBar();
    CreateDialogs();
    ConnectHandlers();
    AcceptFileDrops();
    new FramePlacement(*this, kOuterSize, FramePlacement::When::FirstShowing);
    MHTML->setFocus();
    RunGuarded([this] { FormCreate(); });
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateMenus() {
    MainMenu1 = menuBar();
    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    Open1 = File1->addAction(QStringLiteral("&Open BMP ..."));
    Open1->setShortcut(QKeySequence::Open);
    Save1 = File1->addAction(QStringLiteral("&Save HTML ..."));
    Save1->setShortcut(QKeySequence::Save);
    Save1->setEnabled(false);
    N1 = File1->addSeparator();
    Close1 = File1->addAction(QStringLiteral("&Close"));

    Go1 = MainMenu1->addMenu(QStringLiteral("&Go!"));
    CreateTable1 = Go1->addAction(QStringLiteral("&Create Table"));
    CreateTable1->setShortcut(Qt::Key_F5);
    CreateTable1->setEnabled(false);
    N3 = Go1->addSeparator();
    ClearHTMLcode1 = Go1->addAction(QStringLiteral("C&lear HTML-code"));

    Edit1 = MainMenu1->addMenu(QStringLiteral("&Options"));
    Formfield1 = Edit1->addAction(QStringLiteral("&Browser and Field values ..."));
    Compress1 = Edit1->addAction(QStringLiteral("&Compress"));
    // A checkable item inverts its own check mark when chosen, which is the whole of
    // Compress1Click; the writers read the mark.
    Compress1->setCheckable(true);
    Compress1->setChecked(true);

    Info1 = MainMenu1->addMenu(QStringLiteral("&Info"));
    Fileinfo1 = Info1->addAction(QStringLiteral("&File info"));
    N2 = Info1->addSeparator();
    About1 = Info1->addAction(QStringLiteral("&About"));
}

void TMainForm::CreatePanes() {
    const DesignScale scale;
    ImgInput = new ImageControl;
    ImgInput->SetSize(scale(kImageSideAtStart), scale(kImageSideAtStart));
    SBImage = new QScrollArea;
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
    Splitter1->setSizes({scale(kPicturePaneWidth), kOuterSize.width()});
    setCentralWidget(Splitter1);
}

void TMainForm::CreateStatusBar() {
    StatusBar = new StatusPanels;
    StatusBar->setFixedHeight(DesignScale()(kStatusBarHeight));
    for (const int panel : {kColumnPanel, kRowPanel, kWidthPanel, kHeightPanel}) {
        StatusBar->SetPanelText(panel, QStringLiteral("0"));
    }
    setStatusBar(StatusBar);
}

void TMainForm::CreateDialogs() {
    SaveDialog1 = std::make_unique<SaveDialog>(
        this,
        "HTML Files (*.htm, *.html)|*.htm;*.html|Text file (*.txt)|*.txt|All files (*.*)|*.*");
    OpenPictureDialog1 =
        std::make_unique<OpenPictureDialog>(this, "Bitmaps (*.bmp)|*.bmp|All Files (*.*)|*.*");
}

void TMainForm::ConnectHandlers() {
    const auto connectItem = [this](QAction* item, void (TMainForm::*handler)()) {
        connect(item, &QAction::triggered, this,
                [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    };
    connectItem(Open1, &TMainForm::Open1Click);
    connectItem(Save1, &TMainForm::Save1Click);
    connectItem(Close1, &TMainForm::Close1Click);
    connectItem(CreateTable1, &TMainForm::CreateTable1Click);
    connectItem(ClearHTMLcode1, &TMainForm::ClearHTMLcode1Click);
    connectItem(Formfield1, &TMainForm::Formfield1Click);
    connectItem(Fileinfo1, &TMainForm::Fileinfo1Click);
    connectItem(About1, &TMainForm::About1Click);
    connect(Edit1, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { Edit1Click(); }); });
}

void TMainForm::AcceptFileDrops() {
    auto* drops = new FileDrops(this, [this](const std::string& path) {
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

void TMainForm::OpenPicture(const std::string& path) {
    SourceFile = path;
    ImgInput->LoadFromFile(SourceFile);
    const Picture& picture = ImgInput->GetPicture();
    ImgInput->SetSize(picture.Width(), picture.Height());
    StatusBar->SetPanelText(kWidthPanel, QString::number(ImgInput->Width()));
    StatusBar->SetPanelText(kHeightPanel, QString::number(ImgInput->Height()));
    CreateTable1->setEnabled(true);
}

void TMainForm::Save1Click() {
    SaveDialog1->SetFileName(document::SuggestedSaveName(SourceFile));
    if (!SaveDialog1->Execute()) {
        return;
    }
    MHTML->Lines().SaveToFile(SaveDialog1->FileName());
}

void TMainForm::Close1Click() {
    close();
}

void TMainForm::CreateTable1Click() {
    if (!MHTML->PlainText() || MHTML->ReadOnly()) {
        MHTML->EnterTableMode();
    }
    // On No the new document goes below the text already there.
    if (!MHTML->IsEmpty() && AskClearTable()) {
        MHTML->SetText("");
    }
    if (Compress1->isChecked()) {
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
    ShowModal(*formVeld_);
}

void TMainForm::Fileinfo1Click() {
    auto lines = MHTML->Lines();
    const document::FileInfoFacts facts{.SourceFile = SourceFile,
                                        .Width = ImgInput->Width(),
                                        .Height = ImgInput->Height(),
                                        .LineCount = lines.Count(),
                                        .TextLength = lines.TextLength()};
    MessageDlg(document::FileInfoMessage(facts), MsgDlgType::Information, QMessageBox::Ok);
}

void TMainForm::About1Click() {
    const bool aboutMode = !MHTML->PlainText() && MHTML->ReadOnly();
    if (!aboutMode) {
        if (!AskClearTable()) {
            return;
        }
        MHTML->Clear();
    }
    MHTML->EnterAboutMode();
}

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

void TMainForm::RunWriter(void (*writer)(conversion::TableTarget&,
                                         const conversion::ConversionSettings&)) {
    // The writer takes no events until it ends: the window is painted once before, so nothing
    // of a message box just closed stays on it. While the writer runs only the status bar is
    // repainted; painting the pane as well would slow the writer down by half. Panes and
    // counters show where it ended however it ends.
    PaintUncovered(*this);
    const auto finish = [this] {
        MHTML->setUpdatesEnabled(true);
        StatusBar->ShowCounters();
    };
    MHTML->setUpdatesEnabled(false);
    try {
        writer(*this, Settings());
    } catch (...) {
        finish();
        MHTML->Flush();
        throw;
    }
    finish();
    MHTML->Flush();
}

int TMainForm::PictureWidth() const {
    return ImgInput->Width();
}

int TMainForm::PictureHeight() const {
    return ImgInput->Height();
}

void TMainForm::ReadRow(int y, int firstColumn, std::span<Colour> out) {
    // The control's size is only ever set to its picture's, so the row is the picture's row.
    ImgInput->GetPicture().ReadRow(y, firstColumn, out);
}

void TMainForm::AddLine(std::string_view line) {
    MHTML->Lines().Add(line);
}

void TMainForm::SetColumnPanel(int value) {
    StatusBar->SetCounter(kColumnPanel, value);
}

void TMainForm::SetRowPanel(int value) {
    StatusBar->SetCounter(kRowPanel, value);
}

std::string TMainForm::TopRowText() {
    return formVeld_->EdtNC->text().toStdString();
}

void TMainForm::EnableSave() {
    Save1->setEnabled(true);
}

} // namespace quiltor::ui
