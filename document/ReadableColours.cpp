/*
 * Shifts text colours until they stand out from the paper behind them. Readable moves a colour's
 * lightness in steps and measures each try with ContrastRatio, which compares two Luminance
 * values. ColourEditorByPalette sends every described lexer style through it.
 */
#include "document/ReadableColours.h"

#include <QPalette>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cmath>

namespace quiltor::document {

namespace {

// The channels are made linear before they are weighted; the weights add up to 1, so black gives 0
// and white gives 1.
double Luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// Lexers number their styles below this; the ones a lexer does not use have no description.
constexpr int kStyles = 128;

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double lighter = std::max(Luminance(a), Luminance(b));
    const double darker = std::min(Luminance(a), Luminance(b));
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21, equal colours
    // give 1.
    return (lighter + 0.05) / (darker + 0.05);
}

QColor Readable(const QColor& colour, const QColor& background, double least) {
    if (ContrastRatio(colour, background) >= least) {
        return colour;
    }
    // At 0.18 either direction can reach the default of 4.5: white gives 1.05 / 0.23, about 4.57,
    // and black 0.23 / 0.05 = 4.6.
    const bool lighten = Luminance(background) < 0.18;
    const QColor hsl = colour.toHsl();
    // A hundred steps of 0.01 reach the end of the scale from any lightness.
    for (int step = 1; step <= 100; ++step) {
        const double lightness =
            std::clamp(hsl.lightnessF() + (lighten ? step : -step) / 100.0, 0.0, 1.0);
        const QColor tried =
            QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), static_cast<float>(lightness));
        if (ContrastRatio(tried, background) >= least) {
            return tried.toRgb();
        }
    }
    // Reached when no step meets least, as when 21 is asked for on a mid grey.
    return lighten ? QColor(Qt::white) : QColor(Qt::black);
}

void ColourEditorByPalette(QsciScintilla& editor, QsciLexer& lexer, const QPalette& palette) {
    const QColor paper = palette.color(QPalette::Active, QPalette::Base);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    editor.setPaper(paper);
    editor.setColor(text);
    editor.setCaretForegroundColor(text);
    editor.setSelectionBackgroundColor(palette.color(QPalette::Active, QPalette::Highlight));
    editor.setSelectionForegroundColor(palette.color(QPalette::Active, QPalette::HighlightedText));
    lexer.setDefaultPaper(paper);
    lexer.setDefaultColor(Readable(text, paper));
    for (int style = 0; style < kStyles; ++style) {
        if (lexer.description(style).isEmpty()) {
            continue;
        }
        lexer.setPaper(paper, style);
        // Starts from the lexer's default colour, not the one set last, so repeated calls under
        // changing palettes do not drift.
        lexer.setColor(Readable(lexer.defaultColor(style), paper), style);
    }
}

} // namespace quiltor::document
