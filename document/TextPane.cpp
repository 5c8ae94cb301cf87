#include "document/TextPane.h"

#include "document/AboutView.h"
#include "document/CtrlTabLeaves.h"
#include "document/FindBar.h"
#include "platform/AtomicFile.h"
#include "platform/ByteSource.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <QAction>
#include <QStackedWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace quiltor::document {

namespace {

// An about document larger than this is not one.
constexpr std::uint64_t kMaxLoad = std::uint64_t{256} << 20;
// The bytes of a document file: "Cannot open file %s" for what cannot be opened as one,
// "Failed to Load Stream" for what cannot be read.
std::string ReadDocumentFile(const std::string& name) {
    FileSource source(name);
    if (source.Size() > kMaxLoad) {
        throw Error(std::string(messages::kLoadStream));
    }
    try {
        return ReadAll(source);
    } catch (const Error&) {
        throw Error(std::string(messages::kLoadStream));
    }
}

} // namespace

TextPane::TextPane(QWidget* parent)
    : QWidget(parent), views_(new QStackedWidget(this)), editor_(new TableEditor(views_)),
      about_(new AboutView(views_)) {
    // The editor asks for fonts by name alone; where Courier New is missing, a monospaced font
    // takes its place rather than the system's default.
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"),
                                QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    // The pane's own font: Courier New, 11 pixels high.
    defaultFont_ = QFont("Courier New");
    defaultFont_.setStyleHint(QFont::TypeWriter);
    defaultFont_.setPixelSize(11);
    about_->setFont(defaultFont_);
    ApplyFont();

    views_->addWidget(about_);
    views_->addWidget(editor_);
    auto* leaves = new CtrlTabLeaves(*this);
    leaves->Watch(*editor_);
    leaves->Watch(*about_);
    CreateFindBar();
    ShowView(*about_);
}

void TextPane::CreateFindBar() {
    findBar_ = new FindBar(
        [this](const QString& text, bool forward) { return FindInView(text, forward); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(views_, 1);
    layout->addWidget(findBar_);
    // Shortcuts of the pane, beside the window's menus, from anywhere in the window.
    const auto addShortcut = [this](const QKeySequence& keys, std::function<void()> act) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::move(act));
        addAction(action);
        return action;
    };
    findAction_ = addShortcut(QKeySequence::Find, [this] { findBar_->Open(); });
    addShortcut(QKeySequence::FindNext, [this] { findBar_->FindAgain(true); });
    addShortcut(QKeySequence::FindPrevious, [this] { findBar_->FindAgain(false); });
}

bool TextPane::FindInView(const QString& text, bool forward) {
    if (plainText_) {
        return editor_->FindNext(text.toStdString(), forward);
    }
    QTextDocument::FindFlags flags;
    if (!forward) {
        flags |= QTextDocument::FindBackward;
    }
    if (about_->find(text, flags)) {
        return true;
    }
    // Round the document's end.
    about_->moveCursor(forward ? QTextCursor::Start : QTextCursor::End);
    return about_->find(text, flags);
}

QWidget* TextPane::CurrentView() const {
    return views_->currentWidget();
}

TextPane::~TextPane() = default;

void TextPane::Flush() {
    editor_->Flush();
}

void TextPane::SetLimits(const TableEditor::Limits& limits) {
    editor_->SetLimits(limits);
}

void TextPane::LinesView::Add(std::string_view s) {
    if (pane_.plainText_) {
        pane_.editor_->AddLine(s);
    } else {
        pane_.about_->AddLine(s);
    }
}

std::uint64_t TextPane::LinesView::Count() {
    if (!pane_.plainText_) {
        return CountLines(pane_.about_->PlainTextOfDocument()).count;
    }
    return pane_.editor_->LineCount();
}

std::uint64_t TextPane::LinesView::TextLength() {
    if (!pane_.plainText_) {
        return CountLines(pane_.about_->PlainTextOfDocument()).textLength;
    }
    return pane_.editor_->TextLength();
}

void TextPane::LinesView::LoadFromFile(const std::string& name) {
    const std::string bytes = ReadDocumentFile(name);
    if (!pane_.plainText_) {
        pane_.about_->ShowDocument(bytes);
        return;
    }
    const std::string text = DecodePlainText(bytes);
    // Decoded, windows-1252 text can take three times its bytes: the pane's capacity holds for
    // it as for added lines.
    if (text.size() > pane_.editor_->GetLimits().capacity) {
        throw Error(std::string(messages::kLoadStream));
    }
    pane_.editor_->SetText(text);
}

void TextPane::LinesView::SaveToFile(const std::string& name, Durability durability) {
    AtomicFile file(name, durability);
    if (pane_.plainText_) {
        pane_.editor_->WriteTo(file, pane_.HeldPage() == Page::Today
                                         ? TableEditor::Saved::AsUtf8
                                         : TableEditor::Saved::AsDocumentText);
    } else {
        pane_.about_->WriteTo(file);
    }
    file.Commit();
}

void TextPane::AttributesView::SetName(const QString& name) {
    pane_.defaultFont_.setFamily(name);
    pane_.ApplyFont();
}

void TextPane::AttributesView::SetSize(int points) {
    pane_.defaultFont_.setPointSize(points);
    pane_.ApplyFont();
}

void TextPane::ApplyFont() {
    editor_->SetEditorFont(defaultFont_);
}

void TextPane::SetPlainText(bool plain) {
    if (plain == plainText_) {
        return;
    }
    // The content stays when the mode of loading and saving changes; only its look does.
    if (plain) {
        const std::string text = about_->PlainTextOfDocument();
        plainText_ = true;
        about_->clear();
        editor_->SetText(text);
        ShowView(*editor_);
    } else {
        const std::string text(editor_->Text());
        editor_->SetText("");
        plainText_ = false;
        about_->setPlainText(QString::fromStdString(text));
        ShowView(*about_);
    }
}

void TextPane::ShowView(QWidget& view) {
    // Keys typed into the pane reach the view that shows the text, in either mode and after
    // every change of mode; the pane itself takes none.
    views_->setCurrentWidget(&view);
    setFocusProxy(&view);
    view.setFocus();
}

void TextPane::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    editor_->SetEditable(!readOnly);
    about_->setReadOnly(readOnly);
}

std::string TextPane::Text() {
    return plainText_ ? std::string(editor_->Text()) : about_->PlainTextOfDocument();
}

bool TextPane::IsEmpty() const {
    return plainText_ ? editor_->IsEmpty() : about_->document()->isEmpty();
}

void TextPane::SetText(std::string_view text) {
    if (text.empty()) {
        heldPage_ = Page::None;
    }
    if (plainText_) {
        editor_->SetText(text);
    } else {
        about_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}

void TextPane::Clear() {
    SetText("");
}

TextPane::Page TextPane::HeldPage() {
    if (heldPage_ != Page::None && IsEmpty()) {
        heldPage_ = Page::None;
    }
    return heldPage_;
}

void TextPane::StartPage(Page page) {
    const Page held = HeldPage();
    if (held == Page::Today && page == Page::Window) {
        throw Error("A page in windows-1252 cannot go below a page for today, which is UTF-8. "
                    "Clear the table first.");
    }
    if (held == Page::Window && page == Page::Today) {
        throw Error("A page for today, which is UTF-8, cannot go below a page in windows-1252. "
                    "Clear the table first.");
    }
    heldPage_ = page;
}

void TextPane::EnterTableMode() {
    Clear();
    SetPlainText(true);
    SetReadOnly(false);
    DefAttributes().SetName("Courier New");
    DefAttributes().SetSize(8);
}

void TextPane::EnterAboutMode(const std::string& aboutFile) {
    SetPlainText(false);
    SetReadOnly(true);
    Lines().LoadFromFile(aboutFile);
}

} // namespace quiltor::document
