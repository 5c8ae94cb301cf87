#include "document/AboutView.h"

#include "document/RichTextQt.h"
#include "platform/AtomicFile.h"
#include "platform/Windows1252.h"
#include "rtf/RichText.h"

#include <QPalette>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace quiltor::document {

namespace {

// A document with a longer word (in bytes) is broken anywhere.
constexpr std::size_t kLongestWordWrappedAtBoundaries = 2000;

// The longest run of bytes without a blank or a line break.
std::size_t LongestWord(std::string_view text) {
    std::size_t longest = 0;
    std::size_t current = 0;
    for (const char c : text) {
        current = (c == ' ' || c == '\t' || c == '\n' || c == '\r') ? 0 : current + 1;
        longest = std::max(longest, current);
    }
    return longest;
}

std::size_t LongestWord(const RichDocument& rich) {
    std::size_t longest = 0;
    for (const RichParagraph& paragraph : rich.Paragraphs()) {
        longest = std::max(longest, LongestWord(paragraph.text));
    }
    return longest;
}

} // namespace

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

AboutView::AboutView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    // A caret the arrow keys move, which a screen reader follows through the document.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAccessibleName(QStringLiteral("About document"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The document's colours are chosen for paper: it keeps its own under a dark theme.
    QPalette paper = palette();
    paper.setColor(QPalette::Base, Qt::white);
    paper.setColor(QPalette::Text, Qt::black);
    setPalette(paper);
}

void AboutView::ShowDocument(const std::string& bytes) {
    // The document is laid out with the vertical scroll bar in place: a long document needs it,
    // and the bar appearing half-way would have the whole document laid out again at the
    // narrower width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const auto scrollBarAsNeeded =
        qScopeGuard([this] { setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded); });
    if (IsRtf(bytes)) {
        const RichDocument rich = ReadRtf(bytes);
        WrapFor(LongestWord(rich));
        ToTextDocument(rich, *document());
        // The view's cursor moved along with the text built at it; a document is read from its
        // start.
        moveCursor(QTextCursor::Start);
    } else {
        const std::string text = DecodePlainText(bytes);
        WrapFor(LongestWord(text));
        setPlainText(QString::fromStdString(text));
    }
}

void AboutView::WrapFor(std::size_t longestWord) {
    // Lines break between words, and inside a word only where it is wider than the view. Qt
    // looks for the end of a word on every line it breaks, which grows with the square of a
    // long word's length: a document with such words is broken anywhere instead.
    setWordWrapMode(longestWord > kLongestWordWrappedAtBoundaries
                        ? QTextOption::WrapAnywhere
                        : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

std::string AboutView::PlainTextOfDocument() const {
    QString text = document()->toPlainText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text.toStdString();
}

void AboutView::AddLine(std::string_view s) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!document()->isEmpty()) {
        cursor.insertBlock();
    }
    cursor.insertText(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
}

void AboutView::WriteTo(AtomicFile& file) const {
    file.Write(WriteRtf(FromTextDocument(*document())));
}

} // namespace quiltor::document
