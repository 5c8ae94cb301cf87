#pragma once

#include <QAccessibleWidget>

namespace quiltor::document {

class TableEditor;

// What assistive technology reads of the table editor: its text, caret, selection and the
// characters' places, and edits made through it; every answer from the neighbourhood of the
// offsets asked about (EditorOffsets), a piece of at most 64 Ki characters at a time, so that a
// page of hundreds of megabytes answers as fast as a short one.
class EditorAccessible final : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
public:
    explicit EditorAccessible(TableEditor* editor);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text type) const override { return QAccessibleWidget::text(type); }
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    TableEditor& Editor() const;
    long Send(unsigned message, long wParam = 0, long lParam = 0) const;
    // The positions of the unit of text around position.
    std::pair<long, long> UnitAt(long position, QAccessible::TextBoundaryType boundary) const;
    QString UnitText(std::pair<long, long> unit, int* startOffset, int* endOffset) const;
};

} // namespace quiltor::document
