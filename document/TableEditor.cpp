#include "document/TableEditor.h"

#include "document/CaretContext.h"
#include "document/ClipboardText.h"
#include "document/EditorAccessible.h"
#include "document/QuickSelection.h"
#include "document/ReadableColours.h"
#include "document/TextSearch.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Windows1252.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <Qsci/qscilexerhtml.h>
#include <algorithm>

namespace quiltor::document {

namespace {

// The component's accessible object counts the text from its start whenever the caret moves or
// the text changes; the table editor gets one of its own instead, which answers from where it is
// asked. Factories installed later are asked first, and the component installs its own when the
// first editor is made.
QAccessibleInterface* EditorAccessibleOf(const QString&, QObject* object) {
    if (auto* editor = dynamic_cast<TableEditor*>(object)) {
        return new EditorAccessible(editor);
    }
    return nullptr;
}

void InstallEditorAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(EditorAccessibleOf);
        return true;
    }();
    static_cast<void>(installed);
}

class AccessibilityWatch final : public QAccessible::ActivationObserver {
public:
    explicit AccessibilityWatch(TableEditor& editor) : editor_(editor) {}
    void accessibilityActiveChanged(bool active) override { editor_.AccessibilityChanged(active); }

private:
    TableEditor& editor_;
};

// The changes told to assistive technology: text about to be inserted and about to be removed,
// told before they happen, when the text to be removed can still be read. The component tells
// of changes that have happened itself, counting offsets from the start of the text, so those
// are never asked for.
constexpr long kToldChanges =
    QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;

// Saving converts the text in pieces of about this size.
constexpr std::size_t kSavePiece = std::size_t{1} << 20;

bool IsBreak(char c) {
    return c == '\n' || c == '\r';
}

// Where the next piece of text to convert may end: after a line feed where there is one, and
// never inside a UTF-8 sequence or between CR and LF.
std::size_t PieceEnd(std::string_view text, std::size_t start) {
    std::size_t end = std::min(text.size(), start + kSavePiece);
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

} // namespace

TableEditor::TableEditor(QWidget* parent) : QsciScintilla(parent), lexer_(new QsciLexerHTML(this)) {
    InstallEditorAccessibility();
    setAccessibleName(QStringLiteral("HTML page"));
    // Changes are told only to assistive technology, and only while it is there: the
    // component's own accessibility support counts the text from its start at every notice.
    SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this] { TellCaretAndSelection(); });
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length) {
                TellModified(position, type, text, length);
            });
    accessibilityWatch_ = std::make_unique<AccessibilityWatch>(*this);
    QAccessible::installActivationObserver(accessibilityWatch_.get());
    // Typing leaves the counted lines behind.
    connect(this, &QsciScintilla::modificationChanged, this, [this](bool changed) {
        if (changed) {
            statsKnown_ = false;
        }
    });
    setWrapMode(QsciScintilla::WrapNone);
    for (int margin = 0; margin < 5; ++margin) {
        setMarginWidth(margin, 0);
    }
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    NewDocument(true);
    ColourEditorByPalette(*this, *lexer_, palette());
    AccessibilityChanged(QAccessible::isActive());
}

void TableEditor::changeEvent(QEvent* event) {
    QsciScintilla::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        ColourEditorByPalette(*this, *lexer_, palette());
    }
}

TableEditor::~TableEditor() {
    QAccessible::removeActivationObserver(accessibilityWatch_.get());
}

void TableEditor::AccessibilityChanged(bool active) {
    accessibilityOn_ = active;
    modifiedMask_ = active ? kToldChanges : 0;
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(modifiedMask_));
    if (active) {
        // Edits made while nobody was told may have brought characters beyond ASCII.
        offsets_.Rescan();
        toldCaret_ = -1;
        toldSelection_ = {-1, -1};
    }
}

void TableEditor::TellCaretAndSelection() {
    TellInserted();
    if (!accessibilityOn_) {
        return;
    }
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    if (caret != toldCaret_) {
        toldCaret_ = caret;
        QAccessibleTextCursorEvent moved(this, offsets_.OffsetOf(caret));
        QAccessible::updateAccessibility(&moved);
    }
    const std::pair selection{SendScintilla(SCI_GETSELECTIONSTART),
                              SendScintilla(SCI_GETSELECTIONEND)};
    if (selection != toldSelection_) {
        const bool wasEmpty = toldSelection_.first == toldSelection_.second;
        toldSelection_ = selection;
        if (selection.first != selection.second || !wasEmpty) {
            QAccessibleTextSelectionEvent selected(this, offsets_.OffsetOf(selection.first),
                                                   offsets_.OffsetOf(selection.second));
            QAccessible::updateAccessibility(&selected);
        }
    }
}

// The component tells of an insertion before it happens, without its text; it is told on once
// the text is in place: at the next change, UI update or question.
void TableEditor::TellModified(int position, int type, const char* /*text*/, int length) {
    TellInserted();
    if ((type & SC_MOD_BEFOREINSERT) != 0) {
        pendingInsert_ = {position, position + length};
    } else if ((type & SC_MOD_BEFOREDELETE) != 0 && accessibilityOn_) {
        QAccessibleTextRemoveEvent removed(this, offsets_.OffsetOf(position),
                                           offsets_.TextBetween(position, position + length));
        QAccessible::updateAccessibility(&removed);
    }
}

void TableEditor::TellInserted() {
    if (!pendingInsert_) {
        return;
    }
    const auto [start, end] = *pendingInsert_;
    pendingInsert_.reset();
    const std::string_view bytes =
        TextRange(static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end));
    offsets_.Entering(bytes.data(), bytes.size());
    if (accessibilityOn_) {
        QAccessibleTextInsertEvent inserted(
            this, offsets_.OffsetOf(start),
            QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
        QAccessible::updateAccessibility(&inserted);
    }
}

const EditorOffsets& TableEditor::Offsets() {
    TellInserted();
    return offsets_;
}

std::uint64_t TableEditor::Length() const {
    return static_cast<std::uint64_t>(SendScintilla(SCI_GETLENGTH));
}

void TableEditor::NewDocument(bool coloured) {
    // Colours cost a byte of style per byte of text and make adding text twice as slow, so only
    // text up to a limit is coloured.
    const long document = SendScintilla(SCI_CREATEDOCUMENT, 0UL,
                                        coloured ? long{SC_DOCUMENTOPTION_DEFAULT}
                                                 : long{SC_DOCUMENTOPTION_STYLES_NONE});
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
    offsets_.NewDocument();
    pendingInsert_.reset();
    // The mask belongs to the editor, but a new document is told from its start.
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(modifiedMask_));
    // Code page, line ends and being read-only belong to the document.
    setUtf8(true);
    setEolMode(QsciScintilla::EolUnix);
    setLexer(coloured ? lexer_ : nullptr);
    coloured_ = coloured;
    setReadOnly(!editable_);
    SetEditorFont(font_);
}

void TableEditor::AppendToDocument(std::string_view text) {
    // Generated text is not undoable, and not told line by line.
    TellInserted();
    setReadOnly(false);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    offsets_.Entering(text.data(), text.size());
    SendScintilla(SCI_APPENDTEXT, text.size(), text.data());
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(modifiedMask_));
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    setReadOnly(!editable_);
}

void TableEditor::Flush() {
    if (pending_.empty()) {
        return;
    }
    try {
        if (coloured_ && Length() + pending_.size() > limits_.colouredUpTo) {
            pending_.insert(0, Content());
            NewDocument(false);
        }
        AppendToDocument(pending_);
    } catch (const std::bad_alloc&) {
        StartAgainEmpty();
    }
    // The editor keeps running out of memory to itself, and a document it ran out in the middle
    // of a change refuses every change after: what it holds is not known any more.
    if (SendScintilla(SCI_GETSTATUS) == SC_STATUS_BADALLOC) {
        StartAgainEmpty();
    }
    pending_.clear();
    // An added line leaves the caret after it, in view, so a finished table shows its end.
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(Length()));
}

void TableEditor::StartAgainEmpty() {
    std::string().swap(pending_);
    NewDocument(true);
    SendScintilla(SCI_SETSTATUS, static_cast<unsigned long>(SC_STATUS_OK));
    throw Error(std::string(messages::kPaneEmptied));
}

bool TableEditor::EndsWithBreak() const {
    if (!pending_.empty()) {
        return IsBreak(pending_.back());
    }
    const std::uint64_t length = Length();
    return length == 0 || IsBreak(static_cast<char>(SendScintilla(
                              SCI_GETCHARAT, static_cast<unsigned long>(length - 1))));
}

void TableEditor::AddLine(std::string_view s) {
    const bool afterBreak = EndsWithBreak();
    if (Length() + pending_.size() + s.size() + 1 > limits_.capacity) {
        throw Error(std::string(messages::kLineInsertion));
    }
    if (afterBreak) {
        pending_.append(s).push_back('\n');
        stats_.Add(s);
    } else {
        pending_.push_back('\n');
        pending_.append(s);
        statsKnown_ = false; // after a line typed without a break
    }
    if (pending_.size() >= limits_.piece) {
        Flush();
    }
}

std::string_view TableEditor::Content() const {
    const auto* text = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return {text, static_cast<std::size_t>(Length())};
}

std::string_view TableEditor::Text() {
    Flush();
    return Content();
}

void TableEditor::SetText(std::string_view text) {
    pending_.clear();
    const bool coloured = text.size() <= limits_.colouredUpTo;
    if (coloured != coloured_) {
        NewDocument(coloured);
    }
    setReadOnly(false);
    pendingInsert_.reset();
    SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    SendScintilla(SCI_CLEARALL);
    // The width scrolled over only ever grows with the lines shown; new text starts it again,
    // so an emptied pane has no horizontal scroll bar.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    offsets_.Replaced(text.data(), text.size());
    if (!text.empty()) {
        SendScintilla(SCI_APPENDTEXT, text.size(), text.data());
    }
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(modifiedMask_));
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setReadOnly(!editable_);
    stats_ = CountLines(text);
    statsKnown_ = true;
}

bool TableEditor::IsEmpty() const {
    return pending_.empty() && Length() == 0;
}

std::uint64_t TableEditor::LineCount() {
    Flush();
    if (Length() == 0) {
        return 0;
    }
    const auto lines = static_cast<std::uint64_t>(SendScintilla(SCI_GETLINECOUNT));
    return EndsWithBreak() ? lines - 1 : lines;
}

std::uint64_t TableEditor::TextLength() {
    if (statsKnown_) {
        return stats_.textLength;
    }
    // Counted where the text lies, either side of the editor's gap, which stays where the user
    // types: moving it costs a copy of the page.
    Flush();
    const std::uint64_t gap = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(SendScintilla(SCI_GETGAPPOSITION)), Length());
    LineCounter counter;
    counter.Add(TextRange(0, gap));
    counter.Add(TextRange(gap, Length()));
    return counter.Stats().textLength;
}

std::string_view TableEditor::TextRange(std::uint64_t start, std::uint64_t end) const {
    if (start >= end) {
        return {};
    }
    const auto* bytes = reinterpret_cast<const char*>(SendScintilla(
        SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), static_cast<long>(end - start)));
    return {bytes, static_cast<std::size_t>(end - start)};
}

bool TableEditor::FindNext(std::string_view text, bool forward) {
    const std::string_view page = Text();
    const auto start = static_cast<std::size_t>(SendScintilla(SCI_GETSELECTIONSTART));
    const auto end = static_cast<std::size_t>(SendScintilla(SCI_GETSELECTIONEND));
    const std::optional<std::size_t> found = FindText(page, text, forward ? end : start, forward);
    if (!found) {
        return false;
    }
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(*found),
                  static_cast<long>(*found + text.size()));
    SendScintilla(SCI_SCROLLCARET);
    return true;
}

void TableEditor::copy() {
    quick_selection::Copy(*this);
}

void TableEditor::cut() {
    if (isReadOnly()) {
        return;
    }
    copy();
    SendScintilla(SCI_REPLACESEL, 0UL, "");
}

void TableEditor::selectAll(bool select) {
    if (select) {
        quick_selection::SelectAll(*this);
    } else {
        QsciScintilla::selectAll(false);
    }
}

void TableEditor::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::Cut) {
        cut();
    } else if (!quick_selection::ExtendByKey(*this, *event)) {
        QsciScintilla::keyPressEvent(event);
    }
}

QVariant TableEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (auto answer = CaretContext(*this, query)) {
        return *answer;
    }
    return QsciScintilla::inputMethodQuery(query);
}

QMimeData* TableEditor::toMimeData(const QByteArray& text, bool rectangular) const {
    if (rectangular) {
        return QsciScintilla::toMimeData(text, rectangular);
    }
    return new ClipboardText(text);
}

void TableEditor::SetEditorFont(const QFont& font) {
    font_ = font;
    // The colouring keeps the font: every style of the HTML lexer gets it.
    setFont(font_);
    if (coloured_) {
        lexer_->setDefaultFont(font_);
        lexer_->setFont(font_, -1);
    }
}

void TableEditor::SetEditable(bool editable) {
    editable_ = editable;
    setReadOnly(!editable);
}

void TableEditor::WriteTo(AtomicFile& file, Saved saved) {
    const std::string_view text = Text();
    if (saved == Saved::AsUtf8) {
        file.Write(text);
        return;
    }
    std::string piece;
    piece.reserve(kSavePiece + kSavePiece / 4);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = PieceEnd(text, start);
        piece.clear();
        AppendDocumentText(text.substr(start, end - start), piece);
        file.Write(piece);
        start = end;
    }
}

} // namespace quiltor::document
