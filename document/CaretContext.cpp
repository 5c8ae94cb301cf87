/*
 * Answers an input method's questions about the text near the caret. A window on the caret's line
 * is chosen first, in Scintilla's byte positions; the caret, anchor and selection are then
 * measured from the window's start in UTF-16 units, so that they fit the surrounding text given
 * for the same state of the editor.
 */
#include "document/CaretContext.h"

#include <algorithm>
#include <cstdlib>

namespace quiltor::document {

namespace {

using Base = QsciScintillaBase;

// Bytes of text told either side of the caret.
constexpr long kAround = 1024;

long Send(const QsciScintilla& editor, unsigned int message, long wParam = 0) {
    return editor.SendScintilla(message, static_cast<unsigned long>(wParam));
}

QString Text(const QsciScintilla& editor, long start, long end) {
    if (start >= end) {
        return {};
    }
    // The pointer leads into the editor's own buffer and holds only until the editor is next
    // changed or called, so the bytes are converted at once.
    const auto* bytes = reinterpret_cast<const char*>(editor.SendScintilla(
        Base::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    return QString::fromUtf8(bytes, end - start);
}

} // namespace

std::optional<QVariant> CaretContext(const QsciScintilla& editor, Qt::InputMethodQuery query) {
    if (query != Qt::ImSurroundingText && query != Qt::ImCursorPosition &&
        query != Qt::ImAnchorPosition && query != Qt::ImCurrentSelection) {
        return std::nullopt;
    }
    const long caret = Send(editor, Base::SCI_GETCURRENTPOS);
    const long anchor = Send(editor, Base::SCI_GETANCHOR);
    const long line = Send(editor, Base::SCI_LINEFROMPOSITION, caret);
    // Whole characters only: an end inside the line moves outward to a character's edge.
    long start = Send(editor, Base::SCI_POSITIONFROMLINE, line);
    if (caret - start > kAround) {
        // With single-byte text and the caret 5000 bytes into the first line, this asks for the
        // position before 3977 and gets 3976, exactly 1024 back.
        start = Send(editor, Base::SCI_POSITIONBEFORE, caret - kAround + 1);
    }
    long end = Send(editor, Base::SCI_GETLINEENDPOSITION, line);
    if (end - caret > kAround) {
        end = Send(editor, Base::SCI_POSITIONAFTER, caret + kAround - 1);
    }
    const QString around = Text(editor, start, end);
    const auto offset = [&](long position) {
        // An anchor on another line or beyond the window counts as the window's nearer edge.
        return static_cast<int>(Text(editor, start, std::clamp(position, start, end)).size());
    };
    switch (query) {
    case Qt::ImSurroundingText:
        return around;
    case Qt::ImCursorPosition:
        return offset(caret);
    case Qt::ImAnchorPosition:
        return offset(anchor);
    default: // the selection, as far as it lies in the text around the caret
        return around.mid(std::min(offset(caret), offset(anchor)),
                          std::abs(offset(caret) - offset(anchor)));
    }
}

} // namespace quiltor::document
