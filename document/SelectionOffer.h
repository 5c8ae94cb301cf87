#pragma once

#include <QObject>
#include <QPointer>

class QsciScintilla;

namespace quiltor::document {

class ClipboardText;

// The X11 selection offered by the editor as a range of its text, fetched when another program
// asks. Before the first edit at or before the range's end, which would leave other text at
// those offsets, the offer is made good: a range of up to kKeptBytes is copied as it stands, a
// larger one withdrawn. The editor tells of edits only while an offer stands.
class SelectionOffer final : public QObject {
public:
    static constexpr long kKeptBytes = long{16} << 20;

    // The offer for editor, made when first asked for.
    static SelectionOffer& Of(QsciScintilla& editor);

    // The X11 selection now holds offer, fetched from [start, end) of the editor's text.
    void Offered(ClipboardText* offer, long start, long end);

private:
    explicit SelectionOffer(QsciScintilla& editor);
    void Watch(bool on);
    void BeforeEdit(int position, int modification);

    QsciScintilla& editor_;
    QPointer<ClipboardText> offer_;
    long start_ = 0;
    long end_ = 0;
};

} // namespace quiltor::document
