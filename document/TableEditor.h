#pragma once

#include "document/EditorOffsets.h"
#include "document/LineStats.h"

#include <QAccessible>
#include <Qsci/qsciscintilla.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class QsciLexerHTML;

namespace quiltor {
class AtomicFile;
}

namespace quiltor::document {

// The text pane's table mode: plain, editable text in an editor built for tens of millions of
// lines. Added lines gather in a buffer and reach the editor in pieces, before anything reads the
// text and when the lines' writer is done (Flush); text up to a limit is coloured as HTML.
// Running out of memory while lines reach the editor empties it, with "Out of memory: the text
// pane was emptied": a partly changed document cannot be trusted, and would take no text after.
//
// A page of hundreds of megabytes stays as quick to use as a small one: nothing done per key
// walks the text. The editor component's own accessibility support and input-method answers
// count or copy the text from its start (or the current "paragraph", which is the whole page) on
// every key, and its notices of each change feed the former; they are replaced by answers about
// the caret's line and turned off. Copies to the clipboard hold the UTF-8 bytes alone, and
// selecting with keys or all at once copies nothing (QuickSelection). The lines' count and
// length are kept as lines are added, for as long as the user has not typed.
class TableEditor final : public QsciScintilla {
public:
    struct Limits {
        std::uint64_t capacity = std::uint64_t{512} << 20; // text beyond is refused
        std::size_t colouredUpTo = std::size_t{8} << 20;   // larger text is not coloured
        std::size_t piece = std::size_t{4} << 20;          // added lines reach the editor so
    };

    explicit TableEditor(QWidget* parent = nullptr);
    ~TableEditor() override;

    void SetLimits(const Limits& limits) { limits_ = limits; }
    const Limits& GetLimits() const { return limits_; }

    // Appends a line that never merges with a last line typed without a break; refused with
    // "RichEdit line insertion error" past the capacity. A line it took stays taken.
    void AddLine(std::string_view s);
    // The whole text, line breaks as held; valid until the next change.
    std::string_view Text();
    void SetText(std::string_view text);
    bool IsEmpty() const;
    // Lines, an empty last line after the final break not counted.
    std::uint64_t LineCount();
    // The length of the lines' text, CR LF per line, at most 4096 characters of a line counted.
    std::uint64_t TextLength();

    // Selects the next (or previous) match of text, ASCII letters in any case, going round the
    // page's ends; false when there is none.
    bool FindNext(std::string_view text, bool forward);

    // Copies to the clipboard hold the selected bytes once.
    void copy() override;
    void cut() override;
    // Selecting, by keys or all at once, costs no copy of the selection.
    void selectAll(bool select = true) override;

    void SetEditorFont(const QFont& font);
    void SetEditable(bool editable);

    // How the text is saved: as 8-bit document text with CR LF line breaks, the window's page;
    // or as it is held, UTF-8 with LF line breaks, the page for today.
    enum class Saved { AsDocumentText, AsUtf8 };
    void WriteTo(AtomicFile& file, Saved saved = Saved::AsDocumentText);

    // Hands the lines added so far to the editor.
    void Flush();

    // Character offsets and positions, for the accessible object, an insertion not yet told
    // told first.
    const EditorOffsets& Offsets();
    // Assistive technology came or went: edits are told to it only while it is there.
    void AccessibilityChanged(bool active);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;
    // A new palette (a light or dark theme) recolours the page.
    void changeEvent(QEvent* event) override;

private:
    std::uint64_t Length() const;
    // Without moving the editor's gap when the range lies on one side of it; valid until the
    // next change.
    std::string_view TextRange(std::uint64_t start, std::uint64_t end) const;
    std::string_view Content() const; // what the editor holds, without the lines still to come
    bool EndsWithBreak() const;
    void NewDocument(bool coloured);
    void AppendToDocument(std::string_view text);
    // After running out of memory: an empty document, and the failure raised.
    [[noreturn]] void StartAgainEmpty();
    // Tells assistive technology of the caret and the selection, and of the user's edits.
    void TellCaretAndSelection();
    void TellModified(int position, int type, const char* text, int length);
    void TellInserted();

    QsciLexerHTML* lexer_;
    Limits limits_;
    std::string pending_; // lines added but not yet in the editor
    LineStats stats_;     // of the text, added lines included, while statsKnown_
    bool statsKnown_ = true;
    bool coloured_ = false;
    bool editable_ = false;
    QFont font_;
    EditorOffsets offsets_{*this};
    // Whether assistive technology is there, as Qt last told its observers (QAccessible::isActive
    // asks the platform, which a test has not got).
    bool accessibilityOn_ = false;
    long modifiedMask_ = 0; // the changes told: none unless assistive technology is there
    long toldCaret_ = -1;
    std::pair<long, long> toldSelection_{-1, -1};
    std::optional<std::pair<long, long>> pendingInsert_; // positions of text being inserted
    std::unique_ptr<QAccessible::ActivationObserver> accessibilityWatch_;
};

} // namespace quiltor::document
