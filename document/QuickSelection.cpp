/*
 * Sets selections in two steps: an empty selection places the caret, then SetAnchor moves the
 * anchor alone, offers the text to X11 and emits the change signal. SelectAll and ExtendByKey both
 * end there. ExtendByKey looks up the command bound to the key and runs its plain counterpart from
 * kExtendAndMove in between. Copy and the X11 offer both take their text from Bytes, the one at
 * once, the other when asked.
 */
#include "document/QuickSelection.h"

#include "document/ClipboardText.h"
#include "document/SelectionOffer.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPointer>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <algorithm>
#include <optional>
#include <utility>

namespace quiltor::document::quick_selection {

namespace {

using Base = QsciScintillaBase;

// Each command that extends a stream selection, and the one that moves the caret alike.
constexpr std::pair<int, int> kExtendAndMove[] = {
    {Base::SCI_LINEDOWNEXTEND, Base::SCI_LINEDOWN},
    {Base::SCI_LINEUPEXTEND, Base::SCI_LINEUP},
    {Base::SCI_PARADOWNEXTEND, Base::SCI_PARADOWN},
    {Base::SCI_PARAUPEXTEND, Base::SCI_PARAUP},
    {Base::SCI_CHARLEFTEXTEND, Base::SCI_CHARLEFT},
    {Base::SCI_CHARRIGHTEXTEND, Base::SCI_CHARRIGHT},
    {Base::SCI_WORDLEFTEXTEND, Base::SCI_WORDLEFT},
    {Base::SCI_WORDRIGHTEXTEND, Base::SCI_WORDRIGHT},
    {Base::SCI_WORDLEFTENDEXTEND, Base::SCI_WORDLEFTEND},
    {Base::SCI_WORDRIGHTENDEXTEND, Base::SCI_WORDRIGHTEND},
    {Base::SCI_WORDPARTLEFTEXTEND, Base::SCI_WORDPARTLEFT},
    {Base::SCI_WORDPARTRIGHTEXTEND, Base::SCI_WORDPARTRIGHT},
    {Base::SCI_HOMEEXTEND, Base::SCI_HOME},
    {Base::SCI_HOMEDISPLAYEXTEND, Base::SCI_HOMEDISPLAY},
    {Base::SCI_HOMEWRAPEXTEND, Base::SCI_HOMEWRAP},
    {Base::SCI_VCHOMEEXTEND, Base::SCI_VCHOME},
    {Base::SCI_VCHOMEWRAPEXTEND, Base::SCI_VCHOMEWRAP},
    {Base::SCI_LINEENDEXTEND, Base::SCI_LINEEND},
    {Base::SCI_LINEENDDISPLAYEXTEND, Base::SCI_LINEENDDISPLAY},
    {Base::SCI_LINEENDWRAPEXTEND, Base::SCI_LINEENDWRAP},
    {Base::SCI_DOCUMENTSTARTEXTEND, Base::SCI_DOCUMENTSTART},
    {Base::SCI_DOCUMENTENDEXTEND, Base::SCI_DOCUMENTEND},
    {Base::SCI_PAGEUPEXTEND, Base::SCI_PAGEUP},
    {Base::SCI_PAGEDOWNEXTEND, Base::SCI_PAGEDOWN},
    {Base::SCI_STUTTEREDPAGEUPEXTEND, Base::SCI_STUTTEREDPAGEUP},
    {Base::SCI_STUTTEREDPAGEDOWNEXTEND, Base::SCI_STUTTEREDPAGEDOWN},
};

// A command that is not in the table, such as a plain move or a deletion, gives nothing, which
// makes ExtendByKey decline the key.
std::optional<int> MoveOf(int extend) {
    const auto* pair = std::find_if(std::begin(kExtendAndMove), std::end(kExtendAndMove),
                                    [extend](const auto& p) { return p.first == extend; });
    if (pair == std::end(kExtendAndMove)) {
        return std::nullopt;
    }
    return pair->second;
}

// A rectangle within a single line is one range as well, so the count alone would not tell it from
// a stream selection.
bool IsOneStreamSelection(const QsciScintilla& editor) {
    return editor.SendScintilla(Base::SCI_GETSELECTIONS) == 1 &&
           editor.SendScintilla(Base::SCI_SELECTIONISRECTANGLE) == 0;
}

QByteArray Bytes(const QsciScintilla& editor, long start, long end) {
    const long length = editor.SendScintilla(Base::SCI_GETLENGTH);
    // An offer can be read long after it was made, when the text may be shorter: 100 to 200 in a
    // text now 150 bytes long becomes 100 to 150. Clamping start first keeps the bounds for end in
    // order.
    start = std::clamp(start, 0L, length);
    end = std::clamp(end, start, length);
    if (start == end) {
        return {};
    }
    const auto* bytes = reinterpret_cast<const char*>(editor.SendScintilla(
        Base::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    // The pointer is good only until the component is called again or the text changes, so the
    // bytes are copied at once.
    return QByteArray(bytes, end - start);
}

// The selection's text for the X11 selection, read when another program asks for it.
void OfferToX11(QsciScintilla& editor, long start, long end) {
    QClipboard* clipboard = QApplication::clipboard();
    // An empty selection leaves the earlier X11 offer in place.
    if (start == end || !clipboard->supportsSelection()) {
        return;
    }
    // The clipboard may ask after the editor is gone; the pointer is then null and the answer is
    // empty.
    const QPointer<QsciScintilla> from(&editor);
    auto* offer = new ClipboardText(
        [from, start, end] { return from ? Bytes(*from, start, end) : QByteArray(); });
    // The clipboard owns the offer from here on, so nothing here deletes it.
    clipboard->setMimeData(offer, QClipboard::Selection);
    SelectionOffer::Of(editor).Offered(offer, start, end);
}

// Sets the anchor, the caret staying, and tells what the component tells of a new selection.
void SetAnchor(QsciScintilla& editor, long anchor) {
    editor.SendScintilla(Base::SCI_SETSELECTIONNANCHOR, 0UL, anchor);
    const long caret = editor.SendScintilla(Base::SCI_GETCURRENTPOS);
    // The caret may lie on either side of the anchor: anchor 40 and caret 25 are offered as 25 to
    // 40.
    OfferToX11(editor, std::min(anchor, caret), std::max(anchor, caret));
    emit editor.QSCN_SELCHANGED(anchor != caret);
}

} // namespace

void SelectAll(QsciScintilla& editor) {
    // This also drops any further ranges, so range 0, whose anchor SetAnchor moves, is the only
    // one.
    editor.SendScintilla(Base::SCI_SETEMPTYSELECTION, 0UL);
    SetAnchor(editor, editor.SendScintilla(Base::SCI_GETLENGTH));
}

bool ExtendByKey(QsciScintilla& editor, const QKeyEvent& event) {
    // Other modifiers are masked out, such as the one Qt sets for keypad keys, which would keep
    // the key from matching its binding.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QsciCommand* command =
        editor.standardCommands()->boundTo(event.key() | static_cast<int>(modifiers.toInt()));
    const std::optional<int> move = command != nullptr ? MoveOf(command->command()) : std::nullopt;
    // Nothing has been changed up to here, so the caller can still hand the key to the component.
    if (!move || !IsOneStreamSelection(editor)) {
        return false;
    }
    // Read first, because the empty selection set next takes the anchor along to the caret. That
    // step is needed: with anchor 20 and caret 10, a plain move right would jump to the
    // selection's end at 20. From an empty selection it goes to 11, and the anchor is then put
    // back at 20.
    const long anchor = editor.SendScintilla(Base::SCI_GETANCHOR);
    // Moving without extending leaves an empty selection where the caret goes.
    editor.SendScintilla(Base::SCI_SETEMPTYSELECTION,
                         static_cast<unsigned long>(editor.SendScintilla(Base::SCI_GETCURRENTPOS)));
    editor.SendScintilla(static_cast<unsigned int>(*move));
    SetAnchor(editor, anchor);
    return true;
}

void Copy(QsciScintilla& editor) {
    if (!IsOneStreamSelection(editor)) {
        // The qualified call passes by any override, so a subclass whose copy() leads here does
        // not recurse.
        editor.QsciScintilla::copy(); // several ranges, joined as the component joins them
        return;
    }
    const long start = editor.SendScintilla(Base::SCI_GETSELECTIONSTART);
    const long end = editor.SendScintilla(Base::SCI_GETSELECTIONEND);
    // With nothing selected the clipboard keeps what it has.
    if (start != end) {
        QApplication::clipboard()->setMimeData(new ClipboardText(Bytes(editor, start, end)));
    }
}

} // namespace quiltor::document::quick_selection
