/*
 * Turns a RichDocument into one RTF string. WriteRtf first walks the whole document to number its
 * fonts and colours, then writes those tables, then each paragraph's layout and its runs. The runs
 * name fonts and colours only by the numbers in the same Tables, so the numbering must be finished
 * before anything is written. Font names and running text go through the same escaping.
 */
#include "platform/Windows1252.h"
#include "rtf/RichText.h"

#include <map>

namespace quiltor {

namespace {

constexpr char32_t kLineSeparator = 0x2028;

void AppendUnicode(char32_t c, std::string& out) {
    // \uN takes UTF-16 units in signed 16 bits, each followed by "?" for readers without \u.
    const auto unit = [&out](std::uint32_t u) {
        out.append("\\u")
            .append(std::to_string(u >= 0x8000 ? static_cast<long>(u) - 65536 : long{u}))
            .push_back('?');
    };
    if (c >= 0x10000) {
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        unit(c);
    }
}

// Text as RTF: ASCII as it is, what windows-1252 holds as \'hh, the rest as \uN.
void AppendText(std::string_view utf8, std::string& out) {
    constexpr char kDigits[] = "0123456789abcdef";
    // The loop has no increment of its own; NextCharacter moves i past what it read.
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = NextCharacter(utf8, i);
        if (c == '\\' || c == '{' || c == '}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '\t') {
            // The space belongs to the control word and is swallowed by the reader; without it,
            // letters that follow would join the word's name.
            out.append("\\tab ");
        } else if (c == '\n' || c == '\r' || c == kLineSeparator) {
            out.append("\\line ");
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (const int byte = Windows1252Byte(c); byte >= 0) {
            // Two hex digits, high half first: U+00E9 is byte 0xE9 and becomes \'e9.
            out.append("\\'").push_back(kDigits[byte >> 4]);
            out.push_back(kDigits[byte & 15]);
        } else {
            AppendUnicode(c, out);
        }
    }
}

// The fonts and colours a document uses, each with its number in the tables written.
struct Tables {
    // A font is its name and family; font 0 has no name: the reader's default font.
    std::map<std::pair<std::string, FontFamily>, int> fonts;
    std::map<std::uint32_t, int> colours; // colour 0 is "automatic"
};

// Works in two passes: the maps first gather each distinct font and colour with a placeholder 0,
// then the numbers are given in key order. AppendTables walks the maps in that same order.
Tables TablesOf(const RichDocument& document) {
    Tables tables;
    for (const RichParagraph& paragraph : document.Paragraphs()) {
        for (const RichSpan& span : paragraph.spans) {
            const RichFormat& format = document.Format(span.format);
            if (!format.font.empty()) {
                tables.fonts.emplace(std::pair(format.font, format.family), 0);
            }
            // Text colour and highlight share one table, so a colour used for both gets one
            // number.
            for (const auto& colour : {format.colour, format.highlight}) {
                if (colour) {
                    tables.colours.emplace(*colour, 0);
                }
            }
        }
    }
    // Both counts start at 1 because number 0 is taken by the default font and the automatic
    // colour.
    int next = 1;
    for (auto& [font, number] : tables.fonts) {
        number = next++;
    }
    next = 1;
    for (auto& [rgb, number] : tables.colours) {
        number = next++;
    }
    return tables;
}

void AppendTables(const Tables& tables, std::string& out) {
    out.append("{\\fonttbl{\\f0\\fnil\\fcharset0 ;}");
    // Indexed by the value of FontFamily, so the order here must match the enumerators.
    constexpr const char* kFamilies[] = {"\\fnil",    "\\froman", "\\fswiss", "\\fmodern",
                                         "\\fscript", "\\fdecor", "\\ftech"};
    for (const auto& [font, number] : tables.fonts) {
        const auto& [name, family] = font;
        out.append("{\\f").append(std::to_string(number));
        out.append(kFamilies[static_cast<int>(family)]).append("\\fcharset0 ");
        // A ";" ends the name, so one inside it is written as a byte of its own.
        std::string text;
        AppendText(name, text);
        // None of AppendText's escapes contains a ";", so each one found here comes from the name
        // itself.
        for (const char c : text) {
            out.append(c == ';' ? std::string("\\'3b") : std::string(1, c));
        }
        out.append(";}");
    }
    // The lone ";" is the empty entry 0, the automatic colour.
    out.append("}{\\colortbl ;");
    // A colour entry carries no number: its position is its number, which holds because the map is
    // walked in the order it was numbered.
    for (const auto& [rgb, number] : tables.colours) {
        out.append("\\red").append(std::to_string(rgb >> 16 & 0xFF));
        out.append("\\green").append(std::to_string(rgb >> 8 & 0xFF));
        out.append("\\blue").append(std::to_string(rgb & 0xFF)).append(";");
    }
    out.append("}\n");
}

// \pard resets the paragraph properties, so no layout carries over from the paragraph before.
void AppendParagraphLayout(const RichParagraph& paragraph, std::string& out) {
    constexpr const char* kAlignments[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    out.append("\\pard").append(kAlignments[static_cast<int>(paragraph.alignment)]);
    out.append("\\li").append(std::to_string(paragraph.leftIndent));
    out.append("\\ri").append(std::to_string(paragraph.rightIndent));
    out.append("\\fi").append(std::to_string(paragraph.firstIndent));
}

// Each run is a group of its own that starts from \plain, so only the properties that are on need
// writing and none leak into the next run. The at() lookups throw for a font or colour that
// TablesOf did not collect.
void AppendRun(std::string_view text, const RichFormat& f, const Tables& tables, std::string& out) {
    out.append("{\\plain");
    out.append(f.bold ? "\\b" : "").append(f.italic ? "\\i" : "");
    out.append(f.underline ? "\\ul" : "").append(f.strike ? "\\strike" : "");
    out.append("\\fs").append(std::to_string(f.halfPoints));
    if (!f.font.empty()) {
        out.append("\\f").append(std::to_string(tables.fonts.at(std::pair(f.font, f.family))));
    }
    if (f.colour) {
        out.append("\\cf").append(std::to_string(tables.colours.at(*f.colour)));
    }
    if (f.highlight) {
        out.append("\\highlight").append(std::to_string(tables.colours.at(*f.highlight)));
    }
    // Ends the last control word; without it, a text starting with "7" after \fs24 would read as
    // \fs247.
    out.push_back(' ');
    AppendText(text, out);
    out.append("}");
}

} // namespace

std::string WriteRtf(const RichDocument& document) {
    const Tables tables = TablesOf(document);
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1";
    AppendTables(tables, out);
    for (const RichParagraph& paragraph : document.Paragraphs()) {
        AppendParagraphLayout(paragraph, out);
        std::uint32_t start = 0;
        for (const RichSpan& span : paragraph.spans) {
            // Spans store only their end, so each starts where the last one stopped: ends 3 and 8
            // give bytes 0 to 2 and 3 to 7. The ends must not decrease, or the unsigned length
            // would wrap.
            const std::string_view text(paragraph.text.data() + start, span.end - start);
            AppendRun(text, document.Format(span.format), tables, out);
            start = span.end;
        }
        out.append("\\par\n");
    }
    out.append("}\n");
    return out;
}

} // namespace quiltor
