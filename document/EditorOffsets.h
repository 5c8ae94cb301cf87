#pragma once

#include <QString>
#include <cstddef>

class QsciScintillaBase;

namespace quiltor::document {

// Character offsets, as assistive technology counts them (UTF-16 code units from the start of
// the text), and the editor component's byte positions, turned into each other from the
// neighbourhood of the place asked about, never from the start of the text: while the text is
// ASCII, as generated pages are, an offset is the position; once a byte beyond ASCII has entered,
// the component keeps a UTF-16 index of its lines, and the offset is counted from its line's
// start.
class EditorOffsets {
public:
    explicit EditorOffsets(QsciScintillaBase& editor) : editor_(editor) {}

    // Notes the bytes entering the text; a byte beyond ASCII has the component index its lines.
    void Entering(const char* bytes, std::size_t length);
    // The whole text replaced by bytes.
    void Replaced(const char* bytes, std::size_t length);
    // The component given a new, empty document, without an index.
    void NewDocument();
    // Looks at the whole text again, for edits made while nobody was told of them.
    void Rescan();

    int OffsetOf(long position) const;
    long PositionOf(int offset) const;
    // The text between two positions; at most kMostCharacters of it.
    QString TextBetween(long start, long end) const;

    static constexpr int kMostCharacters = 1 << 16;

private:
    void IndexLines();
    long Send(unsigned message, long wParam = 0, long lParam = 0) const;

    QsciScintillaBase& editor_;
    bool ascii_ = true;
};

} // namespace quiltor::document
