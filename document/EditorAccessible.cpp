/*
 * Translates between the character offsets of Qt's accessibility interfaces and the byte positions
 * of Scintilla. Offsets coming in go through PositionOf, positions going out through OffsetOf, and
 * Send carries the messages between. Questions about a character, word or line find its bounds
 * with UnitAt and turn them into text and offsets with UnitText. Insertions and deletions are
 * replacements with an empty range or an empty text, so replaceText is the one place that edits
 * and checks for read-only.
 */
#include "document/EditorAccessible.h"

#include "document/TableEditor.h"

#include <algorithm>

namespace quiltor::document {

EditorAccessible::EditorAccessible(TableEditor* editor)
    : QAccessibleWidget(editor, QAccessible::EditableText) {}

TableEditor& EditorAccessible::Editor() const {
    // The cast relies on the constructor, which takes nothing but a TableEditor.
    return *static_cast<TableEditor*>(widget());
}

long EditorAccessible::Send(unsigned message, long wParam, long lParam) const {
    return Editor().SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
}

// Each base has its own address within the object, so the pointer must be cast to the very
// interface asked for before it becomes a void*; the caller casts it straight back to that type.
void* EditorAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State EditorAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.editable = !Editor().isReadOnly();
    state.readOnly = Editor().isReadOnly();
    state.selectableText = true;
    return state;
}

void EditorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // There is one selection at most, with index 0; for another index, or with nothing selected,
    // both offsets stay 0.
    if (selectionIndex != 0 || selectionCount() == 0) {
        return;
    }
    *startOffset = Editor().Offsets().OffsetOf(Send(QsciScintillaBase::SCI_GETSELECTIONSTART));
    *endOffset = Editor().Offsets().OffsetOf(Send(QsciScintillaBase::SCI_GETSELECTIONEND));
}

int EditorAccessible::selectionCount() const {
    return Send(QsciScintillaBase::SCI_GETSELECTIONEMPTY) != 0 ? 0 : 1;
}

void EditorAccessible::addSelection(int startOffset, int endOffset) {
    // Only one selection is kept, so adding one replaces the present one.
    setSelection(0, startOffset, endOffset);
}

void EditorAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        // Drops the selection onto the caret without touching the text.
        Send(QsciScintillaBase::SCI_SETEMPTYSELECTION, Send(QsciScintillaBase::SCI_GETCURRENTPOS));
    }
}

void EditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        // SCI_SETSEL takes the anchor first and the caret second, so the caret ends up at
        // endOffset.
        Send(QsciScintillaBase::SCI_SETSEL, Editor().Offsets().PositionOf(startOffset),
             Editor().Offsets().PositionOf(endOffset));
    }
}

int EditorAccessible::cursorPosition() const {
    return Editor().Offsets().OffsetOf(Send(QsciScintillaBase::SCI_GETCURRENTPOS));
}

void EditorAccessible::setCursorPosition(int position) {
    Send(QsciScintillaBase::SCI_GOTOPOS, Editor().Offsets().PositionOf(position));
}

QString EditorAccessible::text(int startOffset, int endOffset) const {
    const EditorOffsets& offsets = Editor().Offsets();
    // A longer request is answered with its first kMostCharacters characters, which bounds the
    // work of one call.
    endOffset = std::min(endOffset, startOffset + EditorOffsets::kMostCharacters);
    return offsets.TextBetween(offsets.PositionOf(startOffset), offsets.PositionOf(endOffset));
}

// Returns a start and an end just past the unit, both in bytes.
std::pair<long, long> EditorAccessible::UnitAt(long position,
                                               QAccessible::TextBoundaryType boundary) const {
    switch (boundary) {
    case QAccessible::CharBoundary:
        return {position, Send(QsciScintillaBase::SCI_POSITIONAFTER, position)};
    case QAccessible::WordBoundary:
        // The 1 restricts the search to word characters: between two blanks both ends are the
        // position itself and the unit is empty.
        return {Send(QsciScintillaBase::SCI_WORDSTARTPOSITION, position, 1),
                Send(QsciScintillaBase::SCI_WORDENDPOSITION, position, 1)};
    case QAccessible::NoBoundary:
        return {0, Send(QsciScintillaBase::SCI_GETLENGTH)};
    default: { // a line, which is a sentence and a paragraph of a page too
        const long line = Send(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
        // The next line's start is the end, so a line includes its line break. In "ab\ncd"
        // position 1 gives 0 to 3; on the last line Scintilla answers line + 1 with the end of the
        // text.
        return {Send(QsciScintillaBase::SCI_POSITIONFROMLINE, line),
                Send(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1)};
    }
    }
}

QString EditorAccessible::UnitText(std::pair<long, long> unit, int* startOffset,
                                   int* endOffset) const {
    const EditorOffsets& offsets = Editor().Offsets();
    *startOffset = offsets.OffsetOf(unit.first);
    *endOffset = offsets.OffsetOf(unit.second);
    return offsets.TextBetween(unit.first, unit.second);
}

QString EditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                       int* startOffset, int* endOffset) const {
    return UnitText(UnitAt(Editor().Offsets().PositionOf(offset), boundaryType), startOffset,
                    endOffset);
}

QString EditorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    const auto [start, end] = UnitAt(Editor().Offsets().PositionOf(offset), boundaryType);
    // Nothing comes before the first unit, nor before the whole text; offsets of -1 tell that
    // apart from an empty unit.
    if (start == 0 || boundaryType == QAccessible::NoBoundary) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // One character back from the start lies in the unit before. In "ab\ncd" by lines, offset 4
    // has its line at 3; stepping back to 2 finds the line from 0 to 3.
    return UnitText(UnitAt(Send(QsciScintillaBase::SCI_POSITIONBEFORE, start), boundaryType),
                    startOffset, endOffset);
}

QString EditorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
    const auto [start, end] = UnitAt(Editor().Offsets().PositionOf(offset), boundaryType);
    // The end lies just past the unit, so one that reaches the text's length has nothing after it.
    if (end >= Send(QsciScintillaBase::SCI_GETLENGTH) || boundaryType == QAccessible::NoBoundary) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return UnitText(UnitAt(end, boundaryType), startOffset, endOffset);
}

int EditorAccessible::characterCount() const {
    return Editor().Offsets().OffsetOf(Send(QsciScintillaBase::SCI_GETLENGTH));
}

QRect EditorAccessible::characterRect(int offset) const {
    const long position = Editor().Offsets().PositionOf(offset);
    const long next = Send(QsciScintillaBase::SCI_POSITIONAFTER, position);
    const long line = Send(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    const QPoint topLeft(
        static_cast<int>(Send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, position)),
        static_cast<int>(Send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, position)));
    const int right = static_cast<int>(Send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, next));
    const int height = static_cast<int>(Send(QsciScintillaBase::SCI_TEXTHEIGHT, line));
    // Scintilla's points are relative to the viewport, while assistive technology expects places
    // on the screen.
    const QPoint global = Editor().viewport()->mapToGlobal(topLeft);
    // The next position may be on the following line, further left, as after a line break; the
    // width is then held at one pixel instead of going negative.
    return {global, QSize(std::max(1, right - topLeft.x()), height)};
}

int EditorAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = Editor().viewport()->mapFromGlobal(point);
    // Gives -1 for a point not close to any character, which is passed on as no offset.
    const long position = Send(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE, local.x(), local.y());
    return position < 0 ? -1 : Editor().Offsets().OffsetOf(position);
}

void EditorAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The second position has priority in SCI_SCROLLRANGE, so the start of the range is what stays
    // in view when both ends do not fit.
    Send(QsciScintillaBase::SCI_SCROLLRANGE, Editor().Offsets().PositionOf(endIndex),
         Editor().Offsets().PositionOf(startIndex));
}

QString EditorAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    // No formatting is reported: the answer is empty and its range closes on offset.
    return {};
}

void EditorAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void EditorAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void EditorAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    if (Editor().isReadOnly()) {
        return;
    }
    const QByteArray bytes = text.toUtf8();
    // The target is a range apart from the user's selection, so the edit need not select anything
    // first.
    Send(QsciScintillaBase::SCI_SETTARGETRANGE, Editor().Offsets().PositionOf(startOffset),
         Editor().Offsets().PositionOf(endOffset));
    // The length is that of the UTF-8 bytes, not of the QString: "é" is one character but two
    // bytes.
    Editor().SendScintilla(QsciScintillaBase::SCI_REPLACETARGET,
                           static_cast<unsigned long>(bytes.size()), bytes.constData());
}

} // namespace quiltor::document
