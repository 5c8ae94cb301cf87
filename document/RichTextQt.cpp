/*
 * Copies a RichDocument into a QTextDocument and back. ToTextDocument turns each paragraph into a
 * block and each span into a run with its character format; FromTextDocument walks the blocks and
 * their fragments and rebuilds the paragraphs from them. Alignment, colours, fonts and indents
 * each have a helper for either direction, and the pairs share kFamilyFaces and kTwipsPerPixel, so
 * a change to one direction must be matched in the other. Substitute faces are added only on the
 * way in: the way back reads just the first family.
 */
#include "document/RichTextQt.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>
#include <optional>
#include <vector>

namespace quiltor {

namespace {

// Twips (1/1440 inch) to the document's pixels (1/96 inch) and back.
constexpr double kTwipsPerPixel = 15.0;

Qt::Alignment ToQt(Alignment alignment) {
    switch (alignment) {
    case Alignment::Center:
        return Qt::AlignHCenter;
    case Alignment::Right:
        return Qt::AlignRight;
    case Alignment::Justify:
        return Qt::AlignJustify;
    case Alignment::Left:
        // Left leaves the switch instead of returning, so a value outside the enumeration also
        // ends as left-aligned.
        break;
    }
    return Qt::AlignLeft;
}

Alignment FromQt(Qt::Alignment alignment) {
    // Qt's alignment is a set of flags that may also hold vertical ones, so single bits are tested
    // instead of comparing the whole value. With no horizontal flag set the result is left.
    if (alignment & Qt::AlignHCenter) {
        return Alignment::Center;
    }
    if (alignment & Qt::AlignRight) {
        return Alignment::Right;
    }
    if (alignment & Qt::AlignJustify) {
        return Alignment::Justify;
    }
    return Alignment::Left;
}

QColor ToColour(std::uint32_t rgb) {
    // Red is in the third byte, blue in the lowest: 0xFF8000 gives 255, 128, 0. The top byte is
    // ignored.
    return QColor(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

std::uint32_t FromColour(const QColor& colour) {
    // The alpha of the colour is not kept.
    return static_cast<std::uint32_t>(colour.red()) << 16 |
           static_cast<std::uint32_t>(colour.green()) << 8 |
           static_cast<std::uint32_t>(colour.blue());
}

// Free faces with the metrics of the fonts documents name most, so that text written for those
// fonts takes the room it was written for.
struct MetricCompatible {
    // Compared without regard to case in FacesFor.
    const char* name;
    const char* face;
};
constexpr MetricCompatible kMetricCompatible[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};

// What stands in for a font of a family the system does not have, and what Qt looks for then.
struct FamilyFace {
    FontFamily family;
    // Null where no face stands in for the family; only the hint then guides Qt's choice.
    const char* face;
    QFont::StyleHint hint;
};
constexpr FamilyFace kFamilyFaces[] = {
    {FontFamily::Roman, "Liberation Serif", QFont::Serif},
    {FontFamily::Swiss, "Liberation Sans", QFont::SansSerif},
    {FontFamily::Modern, "Liberation Mono", QFont::TypeWriter},
    {FontFamily::Script, nullptr, QFont::Cursive},
    {FontFamily::Decor, nullptr, QFont::Decorative},
};

// The font a document names, then a face with its metrics, then one of its family.
QStringList FacesFor(const RichFormat& format) {
    // Qt tries the families in order, so the document's own name has to stay first; FromQt also
    // relies on that to get the name back.
    QStringList faces{QString::fromStdString(format.font)};
    for (const MetricCompatible& known : kMetricCompatible) {
        if (faces.front().compare(QLatin1String(known.name), Qt::CaseInsensitive) == 0) {
            faces.append(QLatin1String(known.face));
        }
    }
    for (const FamilyFace& family : kFamilyFaces) {
        if (family.family == format.family && family.face != nullptr) {
            faces.append(QLatin1String(family.face));
        }
    }
    // Arial of the Swiss family finds Liberation Sans in both tables; the list ends as Arial,
    // Liberation Sans.
    faces.removeDuplicates();
    return faces;
}

QFont::StyleHint HintFor(FontFamily family) {
    for (const FamilyFace& face : kFamilyFaces) {
        if (face.family == family) {
            return face.hint;
        }
    }
    // A family without a row in the table, such as Unknown, leaves the choice to Qt.
    return QFont::AnyStyle;
}

// Each hint stands in one row only, so a family turned into a hint by HintFor comes back as the
// same family.
FontFamily FamilyFor(QFont::StyleHint hint) {
    for (const FamilyFace& face : kFamilyFaces) {
        if (face.hint == hint) {
            return face.family;
        }
    }
    return FontFamily::Unknown;
}

QTextCharFormat ToQt(const RichFormat& format) {
    QTextCharFormat qt;
    qt.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    qt.setFontItalic(format.italic);
    qt.setFontUnderline(format.underline);
    qt.setFontStrikeOut(format.strike);
    // Dividing by a double keeps half sizes: 21 half points are 10.5 points.
    qt.setFontPointSize(format.halfPoints / 2.0);
    // Without a font name neither families nor hint are set, and the run takes the document's
    // default font.
    if (!format.font.empty()) {
        qt.setFontFamilies(FacesFor(format));
        qt.setFontStyleHint(HintFor(format.family));
    }
    // An absent colour leaves the brush unset, which FromQt reads back as no colour; setting black
    // or white here instead would make it an explicit one.
    if (format.colour) {
        qt.setForeground(ToColour(*format.colour));
    }
    if (format.highlight) {
        qt.setBackground(ToColour(*format.highlight));
    }
    return qt;
}

RichFormat FromQt(const QTextCharFormat& qt) {
    RichFormat format;
    // Weights above bold come back as bold too, lighter ones such as demi-bold as normal.
    format.bold = qt.fontWeight() >= QFont::Bold;
    format.italic = qt.fontItalic();
    format.underline = qt.fontUnderline();
    format.strike = qt.fontStrikeOut();
    // The size is 0 when the format sets none in points; halfPoints then keeps its default.
    if (qt.fontPointSize() > 0) {
        format.halfPoints = static_cast<int>(std::lround(qt.fontPointSize() * 2));
    }
    const QStringList families = qt.fontFamilies().toStringList();
    if (!families.isEmpty()) {
        format.font = families.front().toStdString();
        format.family = FamilyFor(qt.fontStyleHint());
    }
    if (qt.foreground().style() != Qt::NoBrush) {
        format.colour = FromColour(qt.foreground().color());
    }
    if (qt.background().style() != Qt::NoBrush) {
        format.highlight = FromColour(qt.background().color());
    }
    return format;
}

} // namespace

namespace {

QTextBlockFormat BlockFormatOf(const ParagraphLayout& paragraph) {
    QTextBlockFormat block;
    block.setAlignment(ToQt(paragraph.alignment));
    // An indent of 720 twips, half an inch, becomes 48 pixels. The division is in floating point,
    // so 100 twips become about 6.67 pixels and lose nothing.
    block.setLeftMargin(paragraph.leftIndent / kTwipsPerPixel);
    block.setRightMargin(paragraph.rightIndent / kTwipsPerPixel);
    block.setTextIndent(paragraph.firstIndent / kTwipsPerPixel);
    return block;
}

ParagraphLayout LayoutOf(const QTextBlockFormat& format) {
    ParagraphLayout layout;
    layout.alignment = FromQt(format.alignment());
    // Rounded, not truncated: 100 twips divided and multiplied again may come out a hair below 100
    // and would otherwise turn into 99.
    layout.leftIndent = static_cast<int>(std::lround(format.leftMargin() * kTwipsPerPixel));
    layout.rightIndent = static_cast<int>(std::lround(format.rightMargin() * kTwipsPerPixel));
    layout.firstIndent = static_cast<int>(std::lround(format.textIndent() * kTwipsPerPixel));
    return layout;
}

} // namespace

void ToTextDocument(const RichDocument& rich, QTextDocument& document) {
    // A cleared document still has one empty block, which the first paragraph takes over below.
    document.clear();
    // One edit block: the document is laid out once when it is complete, not again after every
    // run inserted, which grows with the square of the runs in a paragraph. Nobody undoes a
    // document being built.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // Each of the document's formats is made once, when first used.
    std::vector<std::optional<QTextCharFormat>> formats(rich.FormatCount());
    bool first = true;
    for (const RichParagraph& paragraph : rich.Paragraphs()) {
        if (first) {
            cursor.setBlockFormat(BlockFormatOf(paragraph));
            first = false;
        } else {
            // Inserting a block for the first paragraph as well would leave an empty one above the
            // text.
            cursor.insertBlock(BlockFormatOf(paragraph));
        }
        std::uint32_t start = 0;
        for (const RichSpan& span : paragraph.spans) {
            // The span's format number is used as an index without a check, so it must be below
            // FormatCount.
            std::optional<QTextCharFormat>& format = formats[span.format];
            if (!format) {
                format = ToQt(rich.Format(span.format));
            }
            // Span ends are byte offsets into the paragraph's UTF-8 text, and each span starts
            // where the one before ended: ends of 5 and 12 give bytes 0 to 5 and 5 to 12. Ends
            // must therefore not decrease, and must not split a character, which could not be
            // decoded from its halves.
            cursor.insertText(QString::fromUtf8(paragraph.text.data() + start,
                                                static_cast<qsizetype>(span.end - start)),
                              *format);
            start = span.end;
        }
    }
    cursor.endEditBlock();
    // Restored only after the edit block is closed, so that building the document does not become
    // an undo step.
    document.setUndoRedoEnabled(undo);
}

RichDocument FromTextDocument(const QTextDocument& document) {
    // An empty document still has one empty block; it holds no paragraph.
    if (document.isEmpty() && document.blockCount() == 1) {
        return {};
    }
    RichDocument rich;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Added before its text, since AppendText names no paragraph; an empty block between
        // others is thus kept as an empty paragraph.
        rich.AddParagraph(LayoutOf(block.blockFormat()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && !fragment.text().isEmpty()) {
                // A fragment is a run of one character format, so one conversion covers its whole
                // text.
                rich.AppendText(fragment.text().toStdString(), FromQt(fragment.charFormat()));
            }
        }
    }
    return rich;
}

} // namespace quiltor
