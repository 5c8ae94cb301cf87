#pragma once

#include "rtf/RichText.h"

class QTextDocument;

namespace quiltor {

// Fills a QTextDocument (emptied first) with formatted text, building it through a cursor: no
// HTML, no resources, nothing that could be loaded from elsewhere.
void ToTextDocument(const RichDocument& rich, QTextDocument& document);

// The formatted text a QTextDocument shows.
RichDocument FromTextDocument(const QTextDocument& document);

} // namespace quiltor
