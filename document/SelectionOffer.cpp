/*
 * Settles an offered X11 selection before an edit can change its text. Offered stores the range
 * and turns the editor's before-edit notices on; BeforeEdit turns them off at the first edit that
 * matters, then keeps or withdraws the offer.
 */
#include "document/SelectionOffer.h"

#include "document/ClipboardText.h"

#include <QApplication>
#include <QClipboard>
#include <Qsci/qsciscintilla.h>

namespace quiltor::document {

namespace {
using Base = QsciScintillaBase;
constexpr long kBeforeEdits = Base::SC_MOD_BEFOREINSERT | Base::SC_MOD_BEFOREDELETE;
} // namespace

SelectionOffer& SelectionOffer::Of(QsciScintilla& editor) {
    // Told apart by its C++ type: the class has no meta-object of its own.
    for (QObject* child : editor.children()) {
        if (auto* offer = dynamic_cast<SelectionOffer*>(child)) {
            return *offer;
        }
    }
    // The editor, as QObject parent, deletes it; later calls find it among the children.
    return *new SelectionOffer(editor);
}

SelectionOffer::SelectionOffer(QsciScintilla& editor) : QObject(&editor), editor_(editor) {
    connect(&editor_, &Base::SCN_MODIFIED, this,
            [this](int position, int modification, const char*, int, int, int, int, int, int, int) {
                BeforeEdit(position, modification);
            });
}

void SelectionOffer::Offered(ClipboardText* offer, long start, long end) {
    offer_ = offer;
    start_ = start;
    end_ = end;
    Watch(true);
}

void SelectionOffer::Watch(bool on) {
    // Read first so that the mask's other bits stay as set.
    const long mask = editor_.SendScintilla(Base::SCI_GETMODEVENTMASK);
    editor_.SendScintilla(
        Base::SCI_SETMODEVENTMASK,
        static_cast<unsigned long>(on ? mask | kBeforeEdits : mask & ~kBeforeEdits));
}

void SelectionOffer::BeforeEdit(int position, int modification) {
    // With the range [10, 20), an edit at 20 is ignored, one at 19 or 5 goes on.
    if ((modification & kBeforeEdits) == 0 || position >= end_) {
        return; // text after the range leaves its offsets as they are
    }
    Watch(false);
    QClipboard* clipboard = QApplication::clipboard();
    // Without the null test, a deleted offer would equal the null of an empty selection.
    if (offer_ == nullptr || clipboard->mimeData(QClipboard::Selection) != offer_) {
        return; // another selection has taken its place
    }
    if (end_ - start_ <= kKeptBytes) {
        offer_->Keep();
    } else {
        clipboard->clear(QClipboard::Selection);
    }
}

} // namespace quiltor::document
