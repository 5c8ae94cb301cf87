#include "document/TextPane.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/RichText.h"
#include "platform/RichTextQt.h"
#include "platform/Text8.h"

#include <QEvent>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quiltor::document {

namespace {

// Added lines go to the editor in pieces of this size, not one by one.
constexpr std::size_t kChunk = std::size_t{4} << 20;
// Saving converts the text in pieces of about this size.
constexpr std::size_t kSaveChunk = std::size_t{1} << 20;
// An about document larger than this is not one.
constexpr std::size_t kMaxLoad = std::size_t{256} << 20;
// Documents up to this size are coloured as HTML.
constexpr std::size_t kColouredSize = std::size_t{8} << 20;
// A line is read with at most this many characters.
constexpr std::uint64_t kMaxLineLength = 4096;
// A document with a longer word (in bytes) is broken anywhere in the rich view.
constexpr std::size_t kLongestWordWrappedAtBoundaries = 2000;

bool IsBreak(char c) {
    return c == '\n' || c == '\r';
}

std::string ReadWholeFile(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw Error(messages::CannotOpenFile(name));
    }
    // Only a regular file is a document; a folder or a device cannot be opened as one.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw Error(messages::CannotOpenFile(name));
    }
    std::string bytes;
    char chunk[65536];
    while (true) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 || bytes.size() + static_cast<std::size_t>(got) > kMaxLoad) {
            ::close(fd);
            throw Error(std::string(messages::kLoadStream));
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

// Plain text as UTF-8 when it is valid UTF-8, as windows-1252 otherwise.
std::string DecodePlainText(const std::string& bytes) {
    if (IsValidUtf8(bytes)) {
        return bytes;
    }
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        AppendUtf8(FromWindows1252(static_cast<unsigned char>(c)), text);
    }
    return text;
}

// Where the next piece of text to convert may end: after a line feed where there is one, and
// never inside a UTF-8 sequence or between CR and LF.
std::size_t PieceEnd(std::string_view text, std::size_t start) {
    std::size_t end = std::min(text.size(), start + kSaveChunk);
    if (end == text.size()) {
        return end;
    }
    const auto lineFeed = text.substr(start, end - start).rfind('\n');
    if (lineFeed != std::string_view::npos) {
        return start + lineFeed + 1;
    }
    while (end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    if (text[end - 1] == '\r' && end > start + 1) {
        --end;
    }
    return end;
}

// The longest run of bytes without a blank or a line break, carrying on from a run already
// counted.
std::size_t LongestWord(std::string_view text, std::size_t& current) {
    std::size_t longest = current;
    for (const char c : text) {
        current = (c == ' ' || c == '\t' || IsBreak(c)) ? 0 : current + 1;
        longest = std::max(longest, current);
    }
    return longest;
}

std::size_t LongestWord(std::string_view text) {
    std::size_t current = 0;
    return LongestWord(text, current);
}

std::size_t LongestWord(const RichDocument& rich) {
    std::size_t longest = 0;
    for (const RichParagraph& paragraph : rich.Paragraphs()) {
        longest = std::max(longest, LongestWord(paragraph.text));
    }
    return longest;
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
    : QStackedWidget(parent), editor_(new QsciScintilla(this)), lexer_(new QsciLexerHTML(editor_)),
      rich_(new QTextEdit(this)) {
    // The editor asks for fonts by name alone; where Courier New is missing, a monospaced font
    // takes its place rather than the system's default.
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"),
                                QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    // The pane's own font: Courier New, 11 pixels high.
    defaultFont_ = QFont("Courier New");
    defaultFont_.setStyleHint(QFont::TypeWriter);
    defaultFont_.setPixelSize(11);

    rich_->setReadOnly(true);
    rich_->setFont(defaultFont_);
    rich_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rich_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    editor_->setWrapMode(QsciScintilla::WrapNone);
    for (int margin = 0; margin < 5; ++margin) {
        editor_->setMarginWidth(margin, 0);
    }
    editor_->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    editor_->setReadOnly(true);
    editor_->viewport()->installEventFilter(this);
    NewDocument(true);

    addWidget(rich_);
    addWidget(editor_);
    setCurrentWidget(rich_);
}

TextPane::~TextPane() = default;

bool TextPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == editor_->viewport()) {
        Flush();
    }
    return QStackedWidget::eventFilter(watched, event);
}

void TextPane::NewDocument(bool coloured) const {
    // Colours cost a byte of style per byte of text and make adding text twice as slow, so only
    // documents of up to kColouredSize bytes are coloured.
    const long document =
        editor_->SendScintilla(QsciScintillaBase::SCI_CREATEDOCUMENT, 0UL,
                               coloured ? long{QsciScintillaBase::SC_DOCUMENTOPTION_DEFAULT}
                                        : long{QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE});
    editor_->SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, document);
    editor_->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, document);
    // Code page and line ends belong to the document.
    editor_->setUtf8(true);
    editor_->setEolMode(QsciScintilla::EolUnix);
    editor_->setLexer(coloured ? lexer_ : nullptr);
    coloured_ = coloured;
    // Being read-only belongs to the document too.
    editor_->setReadOnly(readOnly_);
    const_cast<TextPane*>(this)->ApplyFont();
}

void TextPane::Flush() const {
    if (pending_.empty()) {
        return;
    }
    if (coloured_ && EditorLength() + pending_.size() > kColouredSize) {
        const std::string text(EditorContent());
        NewDocument(false);
        pending_.insert(0, text);
    }
    // Generated text is not undoable, and nothing needs telling about each piece of it.
    const bool wasReadOnly = editor_->isReadOnly();
    editor_->setReadOnly(false);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
    const long mask = editor_->SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
    editor_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, pending_.size(), pending_.data());
    editor_->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                           static_cast<unsigned long>(mask));
    editor_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
    editor_->setReadOnly(wasReadOnly);
    pending_.clear();
    // An added line leaves the caret after it, in view, so a finished table shows its end.
    editor_->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                           static_cast<unsigned long>(EditorLength()));
}

std::uint64_t TextPane::EditorLength() const {
    return static_cast<std::uint64_t>(editor_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
}

std::string_view TextPane::EditorText() const {
    Flush();
    return EditorContent();
}

std::string_view TextPane::EditorContent() const {
    const auto* text = reinterpret_cast<const char*>(
        editor_->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return {text, static_cast<std::size_t>(EditorLength())};
}

bool TextPane::EndsWithBreak() const {
    if (!pending_.empty()) {
        return IsBreak(pending_.back());
    }
    const std::uint64_t length = EditorLength();
    return length == 0 ||
           IsBreak(static_cast<char>(editor_->SendScintilla(
               QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(length - 1))));
}

std::string TextPane::RichPlainText() const {
    QString text = rich_->document()->toPlainText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text.toStdString();
}

void TextPane::AddLine(std::string_view s) {
    if (!plainText_) {
        QTextCursor cursor(rich_->document());
        cursor.movePosition(QTextCursor::End);
        if (!rich_->document()->isEmpty()) {
            cursor.insertBlock();
        }
        cursor.insertText(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
        return;
    }
    const bool afterBreak = EndsWithBreak();
    if (EditorLength() + pending_.size() + s.size() + 1 > capacity_) {
        throw Error(std::string(messages::kLineInsertion));
    }
    if (afterBreak) {
        pending_.append(s).push_back('\n');
    } else {
        pending_.push_back('\n');
        pending_.append(s);
    }
    if (pending_.size() >= kChunk) {
        Flush();
    }
}

void TextPane::LinesView::Add(std::string_view s) {
    pane_.AddLine(s);
}

std::uint64_t TextPane::LinesView::Count() const {
    if (!pane_.plainText_) {
        return CountLines(pane_.RichPlainText()).count;
    }
    pane_.Flush();
    const std::uint64_t length = pane_.EditorLength();
    if (length == 0) {
        return 0;
    }
    const auto lines = static_cast<std::uint64_t>(
        pane_.editor_->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    return pane_.EndsWithBreak() ? lines - 1 : lines;
}

std::uint64_t TextPane::LinesView::TextLength() const {
    if (!pane_.plainText_) {
        return CountLines(pane_.RichPlainText()).textLength;
    }
    return CountLines(pane_.EditorText()).textLength;
}

void TextPane::LinesView::LoadFromFile(const std::string& name) {
    const std::string bytes = ReadWholeFile(name);
    // The rich view lays its document out with the vertical scroll bar in place: a long
    // document needs it, and the bar appearing half-way would have the whole document laid out
    // again at the narrower width.
    pane_.rich_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const auto scrollBarAsNeeded =
        qScopeGuard([this] { pane_.rich_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded); });
    if (pane_.plainText_) {
        const std::string text = DecodePlainText(bytes);
        // Decoded, windows-1252 text can take three times its bytes: the pane's capacity holds
        // for it as for added lines.
        if (text.size() > pane_.capacity_) {
            throw Error(std::string(messages::kLoadStream));
        }
        pane_.SetText(text);
    } else if (IsRtf(bytes)) {
        const RichDocument rich = ReadRtf(bytes);
        pane_.WrapFor(LongestWord(rich));
        ToTextDocument(rich, *pane_.rich_->document());
        // The view's cursor moved along with the text built at it; a document is read from
        // its start.
        pane_.rich_->moveCursor(QTextCursor::Start);
    } else {
        const std::string text = DecodePlainText(bytes);
        pane_.WrapFor(LongestWord(text));
        pane_.rich_->setPlainText(QString::fromStdString(text));
    }
}

void TextPane::WrapFor(std::size_t longestWord) {
    // Lines break between words, and inside a word only where it is wider than the pane. Qt
    // looks for the end of a word on every line it breaks, which grows with the square of a
    // long word's length: a document with such words is broken anywhere instead.
    rich_->setWordWrapMode(longestWord > kLongestWordWrappedAtBoundaries
                               ? QTextOption::WrapAnywhere
                               : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TextPane::LinesView::SaveToFile(const std::string& name) {
    // A document a person has edited is worth the wait for the disk.
    AtomicFile file(name, Durability::Synced);
    if (pane_.plainText_) {
        const std::string_view text = pane_.EditorText();
        std::string piece;
        piece.reserve(kSaveChunk + kSaveChunk / 4);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = PieceEnd(text, start);
            piece.clear();
            AppendDocumentText(text.substr(start, end - start), piece);
            file.Write(piece);
            start = end;
        }
    } else {
        file.Write(WriteRtf(FromTextDocument(*pane_.rich_->document())));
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
    // The colouring keeps the font: every style of the HTML lexer gets the default one.
    editor_->setFont(defaultFont_);
    if (coloured_) {
        lexer_->setDefaultFont(defaultFont_);
        lexer_->setFont(defaultFont_, -1);
    }
}

void TextPane::SetPlainText(bool plain) {
    if (plain == plainText_) {
        return;
    }
    // The content stays when the mode of loading and saving changes; only its look does.
    if (plain) {
        const std::string text = RichPlainText();
        plainText_ = true;
        rich_->clear();
        SetText(text);
        setCurrentWidget(editor_);
    } else {
        const std::string text(EditorText());
        SetText("");
        plainText_ = false;
        rich_->setPlainText(QString::fromStdString(text));
        setCurrentWidget(rich_);
    }
}

void TextPane::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    editor_->setReadOnly(readOnly);
    rich_->setReadOnly(readOnly);
}

std::string TextPane::Text() const {
    return plainText_ ? std::string(EditorText()) : RichPlainText();
}

bool TextPane::IsEmpty() const {
    return plainText_ ? pending_.empty() && EditorLength() == 0 : rich_->document()->isEmpty();
}

void TextPane::SetText(std::string_view text) {
    if (!plainText_) {
        rich_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return;
    }
    pending_.clear();
    const bool coloured = text.size() <= kColouredSize;
    if (coloured != coloured_) {
        NewDocument(coloured);
    }
    const bool wasReadOnly = editor_->isReadOnly();
    editor_->setReadOnly(false);
    editor_->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    if (!text.empty()) {
        editor_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, text.size(), text.data());
    }
    editor_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor_->setReadOnly(wasReadOnly);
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
