#pragma once

#include <Qsci/qsciscintilla.h>

class QKeyEvent;

namespace quiltor::document {

// Selecting in the editor component at a cost that does not grow with the selection. The
// component hands every new selection at once to the X11 selection as a copy of its text, which
// for a page of hundreds of megabytes takes seconds at each step. These set the selection with
// the one call that does not, and offer the X11 selection a text that is fetched when another
// program asks for it. A single stream selection only; rectangles and several ranges stay the
// component's.
namespace quick_selection {

// As the component selects all: the caret at the start, the anchor at the end.
void SelectAll(QsciScintilla& editor);

// Does what the key's command does when it extends the selection (Shift with a moving key): the
// caret moves as the same command without extending moves it, the anchor stays. False, and
// nothing done, for any other key.
bool ExtendByKey(QsciScintilla& editor, const QKeyEvent& event);

// Copies the selection to the clipboard: its UTF-8 bytes, once.
void Copy(QsciScintilla& editor);

} // namespace quick_selection

} // namespace quiltor::document
