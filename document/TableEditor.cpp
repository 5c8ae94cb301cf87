#include "document/TableEditor.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Windows1252.h"

#include <Qsci/qscilexerhtml.h>
#include <algorithm>

namespace quiltor::document {

namespace {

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
    setWrapMode(QsciScintilla::WrapNone);
    for (int margin = 0; margin < 5; ++margin) {
        setMarginWidth(margin, 0);
    }
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    NewDocument(true);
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
    // Code page, line ends and being read-only belong to the document.
    setUtf8(true);
    setEolMode(QsciScintilla::EolUnix);
    setLexer(coloured ? lexer_ : nullptr);
    coloured_ = coloured;
    setReadOnly(!editable_);
    SetEditorFont(font_);
}

void TableEditor::AppendToDocument(std::string_view text) {
    // Generated text is not undoable, and nothing needs telling about each piece of it.
    setReadOnly(false);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    const long mask = SendScintilla(SCI_GETMODEVENTMASK);
    SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    SendScintilla(SCI_APPENDTEXT, text.size(), text.data());
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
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
    } else {
        pending_.push_back('\n');
        pending_.append(s);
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
    SendScintilla(SCI_CLEARALL);
    // The width scrolled over only ever grows with the lines shown; new text starts it again,
    // so an emptied pane has no horizontal scroll bar.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    if (!text.empty()) {
        SendScintilla(SCI_APPENDTEXT, text.size(), text.data());
    }
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setReadOnly(!editable_);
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

void TableEditor::WriteTo(AtomicFile& file) {
    const std::string_view text = Text();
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
