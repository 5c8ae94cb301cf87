#pragma once

#include <QColor>

class QPalette;
class QsciLexer;
class QsciScintilla;

namespace quiltor::document {

// The contrast of two colours as the Web Content Accessibility Guidelines reckon it, from 1:1 to
// 21:1; 4.5:1 is the least they ask of text.
double ContrastRatio(const QColor& a, const QColor& b);

// The colour itself where it stands out from the background by least; else the colour of its hue
// nearest to it in lightness that does, lighter on a dark background, darker on a light one.
QColor Readable(const QColor& colour, const QColor& background, double least = 4.5);

// The editor's colours from its palette: its paper the palette's base, its text, caret and
// selection the palette's; every style of its colouring lexer readable on that paper, in the
// lexer's own colours wherever they already are.
void ColourEditorByPalette(QsciScintilla& editor, QsciLexer& lexer, const QPalette& palette);

} // namespace quiltor::document
