/*
 * Translates between byte positions and UTF-16 offsets by querying the Scintilla component through
 * Send. The flag ascii_ picks one of two paths. While it holds, a position and its offset are the
 * same number; once a byte beyond ASCII arrives, IndexLines allocates the line index, drops the
 * flag, and both directions count from the start of a line. Entering, Replaced, NewDocument and
 * Rescan keep the flag in step with the text, and OffsetOf and PositionOf rely on it.
 */
#include "document/EditorOffsets.h"

#include <Qsci/qsciscintillabase.h>
#include <algorithm>
#include <string>
#include <utility>

namespace quiltor::document {

namespace {

// Stops at the first byte with its high bit set; an empty stretch counts as ASCII, so it never
// causes an index.
bool AllAscii(const char* bytes, std::size_t length) {
    return std::all_of(bytes, bytes + length,
                       [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

} // namespace

void EditorOffsets::Entering(const char* bytes, std::size_t length) {
    // Once the index exists nothing more is scanned, and deleting the last non-ASCII character
    // does not set the flag back: the indexed path stays correct for ASCII text too.
    if (ascii_ && !AllAscii(bytes, length)) {
        IndexLines();
    }
}

void EditorOffsets::Replaced(const char* bytes, std::size_t length) {
    // The release pairs with the allocation in IndexLines, so it is sent only when that has
    // happened.
    if (!ascii_) {
        Send(QsciScintillaBase::SCI_RELEASELINECHARACTERINDEX,
             QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
        ascii_ = true;
    }
    Entering(bytes, length);
}

void EditorOffsets::NewDocument() {
    // No release is sent here, unlike in Replaced, because the new document has no index to give
    // back.
    ascii_ = true;
}

void EditorOffsets::Rescan() {
    // Either side of the editor's gap where the text lies: moving the gap costs a copy.
    const long length = Send(QsciScintillaBase::SCI_GETLENGTH);
    const long gap = std::min(Send(QsciScintillaBase::SCI_GETGAPPOSITION), length);
    // With the gap at 5 in a text of 12 bytes, the stretches are 0 to 5 and 5 to 12. The second is
    // skipped when the first has already led to an index.
    for (const auto& [start, end] : {std::pair{0L, gap}, std::pair{gap, length}}) {
        if (ascii_ && end > start) {
            Entering(reinterpret_cast<const char*>(
                         Send(QsciScintillaBase::SCI_GETRANGEPOINTER, start, end - start)),
                     static_cast<std::size_t>(end - start));
        }
    }
}

void EditorOffsets::IndexLines() {
    Send(QsciScintillaBase::SCI_ALLOCATELINECHARACTERINDEX,
         QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    ascii_ = false;
}

long EditorOffsets::Send(unsigned message, long wParam, long lParam) const {
    return editor_.SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
}

int EditorOffsets::OffsetOf(long position) const {
    if (ascii_) {
        return static_cast<int>(position);
    }
    // For a line starting at byte 10 and offset 9, position 14 after "éab" (4 bytes, 3 code units)
    // gives 9 + 3 = 12.
    const long line = Send(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    const long lineStart = Send(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long lineOffset = Send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, line,
                                 QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    return static_cast<int>(lineOffset +
                            Send(QsciScintillaBase::SCI_COUNTCODEUNITS, lineStart, position));
}

long EditorOffsets::PositionOf(int offset) const {
    const long length = Send(QsciScintillaBase::SCI_GETLENGTH);
    if (ascii_) {
        return std::clamp(long{offset}, 0L, length);
    }
    // The component answers 0 for a place past the end; the end it is, as above.
    if (offset >= OffsetOf(length)) {
        return length;
    }
    // A negative offset is taken as 0 and so ends at position 0.
    const long line = Send(QsciScintillaBase::SCI_LINEFROMINDEXPOSITION, std::max(offset, 0),
                           QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    const long lineStart = Send(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long lineOffset = Send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, line,
                                 QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    return std::clamp(Send(QsciScintillaBase::SCI_POSITIONRELATIVECODEUNITS, lineStart,
                           std::max(0L, offset - lineOffset)),
                      0L, length);
}

QString EditorOffsets::TextBetween(long start, long end) const {
    const long length = Send(QsciScintillaBase::SCI_GETLENGTH);
    start = std::clamp(start, 0L, length);
    // A UTF-8 character takes at most 4 bytes for at most 2 code units.
    end = std::clamp(end, start, std::min(length, start + 4L * kMostCharacters));
    // Copied out without moving the editor's gap, which stays where the user types.
    std::string bytes(static_cast<std::size_t>(end - start) + 1, '\0');
    // The component ends the range with a NUL, which the buffer's one extra byte takes.
    editor_.SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, bytes.data());
    // ASCII text can fill all 262144 bytes allowed above, so the character limit is applied again
    // after decoding.
    return QString::fromUtf8(bytes.data(), end - start).left(kMostCharacters);
}

} // namespace quiltor::document
