/*
 * Writes a RichDocument as RTF in two passes. The first collects the fonts and colours that the
 * runs use; the second writes both tables and then the paragraphs, whose runs refer to the tables
 * by number. Names and text go through AppendText, which leaves nothing but ASCII in the output.
 * The tables come before the body because a reader such as Reader looks a font or colour up as the
 * text arrives.
 */
#include "platform/RichText.h"
#include "platform/Text8.h"

#include <algorithm>
#include <map>

namespace quiltor {

namespace {

// Text as RTF: ASCII as it is, what windows-1252 holds as \'hh, the rest as \uN with "?" for
// readers that do not know \u.
void AppendText(std::string_view utf8, std::string& out) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Decoded one character at a time through the document writer's own mapping.
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        // A sequence cut off at the end of the text is taken as short as it is, so i cannot pass
        // the end.
        length = std::min(length, utf8.size() - i);
        const std::string_view character = utf8.substr(i, length);
        i += length;
        if (lead < 0x80) {
            switch (lead) {
            case '\\':
            case '{':
            case '}':
                out.push_back('\\');
                out.push_back(static_cast<char>(lead));
                break;
            case '\t':
                // The trailing space ends the control word, or letters after it would join its
                // name.
                out.append("\\tab ");
                break;
            case '\n':
            case '\r':
                out.append("\\line ");
                break;
            default:
                out.push_back(static_cast<char>(lead));
            }
            continue;
        }
        if (character == "\xE2\x80\xA8") { // line separator
            out.append("\\line ");
            continue;
        }
        const std::string eightBit = ToWindows1252(character);
        // A character that windows-1252 has comes back as one byte: U+00E9 gives 0xE9 and is
        // written \'e9.
        if (eightBit.size() == 1) {
            constexpr char digits[] = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(eightBit[0]);
            out.append("\\'").push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 15]);
            continue;
        }
        // "&#N;" from the 8-bit writer: the code point, as UTF-16 units in signed 16 bits.
        const unsigned long code = std::stoul(eightBit.substr(2, eightBit.size() - 3));
        const auto unit = [&](unsigned long u) {
            out.append("\\u").append(
                std::to_string(u >= 0x8000 ? static_cast<long>(u) - 65536 : static_cast<long>(u)));
            out.append("?");
        };
        if (code >= 0x10000) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
}

// 0xFF8000 becomes \red255\green128\blue0; with the semicolon that ends the table entry.
void AppendColour(std::uint32_t rgb, std::string& out) {
    out.append("\\red").append(std::to_string(rgb >> 16 & 0xFF));
    out.append("\\green").append(std::to_string(rgb >> 8 & 0xFF));
    out.append("\\blue").append(std::to_string(rgb & 0xFF)).append(";");
}

} // namespace

std::string WriteRtf(const RichDocument& document) {
    // Font 0 has no name and stands for the reader's default font; colour 0 is "automatic".
    std::map<std::string, int> fonts;
    std::map<std::uint32_t, int> colours;
    // The 0 stored here is replaced once the keys are complete. fonts.at and colours.at below rely
    // on this pass having seen the same runs.
    for (const auto& paragraph : document.paragraphs) {
        for (const auto& run : paragraph.runs) {
            if (!run.format.font.empty()) {
                fonts.emplace(run.format.font, 0);
            }
            for (const auto& colour : {run.format.colour, run.format.highlight}) {
                if (colour) {
                    colours.emplace(*colour, 0);
                }
            }
        }
    }
    // The empty name of font 0 reads back in Reader as a run without a font name.
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 ;}";
    int next = 1;
    for (auto& [name, index] : fonts) {
        index = next++;
        out.append("{\\f").append(std::to_string(index)).append("\\fnil\\fcharset0 ");
        // A ";" ends the name, so one inside it is written as a byte of its own.
        std::string text;
        AppendText(name, text);
        // The escapes AppendText writes hold no semicolon, so one found here comes from the name
        // itself.
        for (const char c : text) {
            out.append(c == ';' ? std::string("\\'3b") : std::string(1, c));
        }
        out.append(";}");
    }
    // The lone semicolon is entry 0, which is why the colours are numbered from 1.
    out.append("}{\\colortbl ;");
    next = 1;
    for (auto& [rgb, index] : colours) {
        index = next++;
        AppendColour(rgb, out);
    }
    out.append("}\n");

    for (const auto& paragraph : document.paragraphs) {
        // Clears what the paragraph before it set.
        out.append("\\pard");
        switch (paragraph.alignment) {
        case Alignment::Left:
            out.append("\\ql");
            break;
        case Alignment::Center:
            out.append("\\qc");
            break;
        case Alignment::Right:
            out.append("\\qr");
            break;
        case Alignment::Justify:
            out.append("\\qj");
            break;
        }
        out.append("\\li").append(std::to_string(paragraph.leftIndent));
        out.append("\\ri").append(std::to_string(paragraph.rightIndent));
        out.append("\\fi").append(std::to_string(paragraph.firstIndent));
        for (const auto& run : paragraph.runs) {
            const RichFormat& f = run.format;
            // The braces and \plain keep one run's format from reaching the next, so properties
            // that are off need not be written.
            out.append("{\\plain");
            out.append(f.bold ? "\\b" : "").append(f.italic ? "\\i" : "");
            out.append(f.underline ? "\\ul" : "").append(f.strike ? "\\strike" : "");
            out.append("\\fs").append(std::to_string(f.halfPoints));
            if (!f.font.empty()) {
                out.append("\\f").append(std::to_string(fonts.at(f.font)));
            }
            if (f.colour) {
                out.append("\\cf").append(std::to_string(colours.at(*f.colour)));
            }
            if (f.highlight) {
                out.append("\\highlight").append(std::to_string(colours.at(*f.highlight)));
            }
            // Without this space, the text "12" after \fs24 would be read as \fs2412.
            out.push_back(' ');
            AppendText(run.text, out);
            out.append("}");
        }
        // Comes after the runs, since Reader takes alignment and indents at this point, and is
        // written for an empty paragraph too.
        out.append("\\par\n");
    }
    out.append("}\n");
    return out;
}

} // namespace quiltor
