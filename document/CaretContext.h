#pragma once

#include <QVariant>
#include <Qsci/qsciscintilla.h>
#include <optional>

namespace quiltor::document {

// What an input method is told of the text around the caret: the caret's line, at most a
// little either side of the caret. The component's own answer is the current "paragraph", which
// on a page is the whole page, converted to UTF-16 at every key. None for the queries that are
// not about the text.
std::optional<QVariant> CaretContext(const QsciScintilla& editor, Qt::InputMethodQuery query);

} // namespace quiltor::document
