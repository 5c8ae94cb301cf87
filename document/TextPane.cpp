#include "document/TextPane.h"

#include "document/AboutView.h"
#include "platform/AtomicFile.h"
#include "platform/ByteSource.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <QTextDocument>
#include <algorithm>

namespace quiltor::document {

namespace {

// An about document larger than this is not one.
constexpr std::uint64_t kMaxLoad = std::uint64_t{256} << 20;
// A line is read with at most this many characters.
constexpr std::uint64_t kMaxLineLength = 4096;

bool IsBreak(char c) {
    return c == '\n' || c == '\r';
}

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

LineStats CountLines(std::string_view utf8) {
    LineStats stats;
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        std::uint64_t characters = 0;
        while (i < n && !IsBreak(utf8[i])) {
            characters += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
            ++i;
        }
        ++stats.count;
        stats.textLength += std::min(characters, kMaxLineLength) + 2;
        if (i < n) {
            i += (utf8[i] == '\r' && i + 1 < n && utf8[i + 1] == '\n') ? 2 : 1;
        }
    }
    return stats;
}

TextPane::TextPane(QWidget* parent)
    : QStackedWidget(parent), editor_(new TableEditor(this)), about_(new AboutView(this)) {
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

    addWidget(about_);
    addWidget(editor_);
    ShowView(*about_);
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
    return CountLines(pane_.editor_->Text()).textLength;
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

void TextPane::LinesView::SaveToFile(const std::string& name) {
    // A document a person has edited is worth the wait for the disk.
    AtomicFile file(name, Durability::Synced);
    if (pane_.plainText_) {
        pane_.editor_->WriteTo(file);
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
    setCurrentWidget(&view);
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
    if (plainText_) {
        editor_->SetText(text);
    } else {
        about_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}

void TextPane::Clear() {
    SetText("");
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
