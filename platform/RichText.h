#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Formatted text as the about document needs it: paragraphs of runs of equally formatted text.
// Read from and written to RTF here, without any toolkit, so that the reader can be fuzzed alone.
namespace quiltor {

struct RichFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int halfPoints = 24;                    // font size in half points (12 pt)
    std::string font;                       // empty: the pane's default font
    std::optional<std::uint32_t> colour;    // 0xRRGGBB; none: the default text colour
    std::optional<std::uint32_t> highlight; // 0xRRGGBB background; none: no highlight

    bool operator==(const RichFormat&) const = default;
};

struct RichRun {
    std::string text; // UTF-8; "\t" for a tab, U+2028 for a line break within the paragraph
    RichFormat format;

    bool operator==(const RichRun&) const = default;
};

enum class Alignment { Left, Center, Right, Justify };

struct RichParagraph {
    Alignment alignment = Alignment::Left;
    int leftIndent = 0; // twips (1/1440 inch)
    int rightIndent = 0;
    int firstIndent = 0; // of the first line, relative to leftIndent
    std::vector<RichRun> runs;

    bool operator==(const RichParagraph&) const = default;
};

struct RichDocument {
    std::vector<RichParagraph> paragraphs;

    bool operator==(const RichDocument&) const = default;
};

// Whether bytes are RTF at all: they begin with "{\rtf".
bool IsRtf(std::string_view bytes);

// Reads RTF as word processors write it for a short document. Never fails: what it does not
// understand it skips. Pictures, objects, document information, style sheets and field
// instructions are skipped (a field shows its result); nothing that the document names is ever
// opened or followed.
RichDocument ReadRtf(std::string_view rtf);

// Writes RTF that ReadRtf and word processors read back with the same text and formats.
std::string WriteRtf(const RichDocument& document);

} // namespace quiltor
