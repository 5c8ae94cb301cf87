#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Formatted text as the about document needs it: paragraphs of runs of equally formatted text.
// Read from and written to RTF here, without any toolkit, so that the reader can be fuzzed alone.
namespace quiltor {

// The kind of face a document's font table gives a font (\\fnil, \\froman, \\fswiss, ...): what
// stands in for the font where it is missing.
enum class FontFamily { Unknown, Roman, Swiss, Modern, Script, Decor, Tech };

struct RichFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int halfPoints = 24;                     // font size in half points (12 pt)
    std::string font;                        // empty: the pane's default font
    FontFamily family = FontFamily::Unknown; // of the font
    std::optional<std::uint32_t> colour;     // 0xRRGGBB; none: the default text colour
    std::optional<std::uint32_t> highlight;  // 0xRRGGBB background; none: no highlight

    bool operator==(const RichFormat&) const = default;
};

// A run of equally formatted text, as a document hands it out.
struct RichRun {
    std::string text; // UTF-8; "\t" for a tab, U+2028 for a line break within the paragraph
    RichFormat format;

    bool operator==(const RichRun&) const = default;
};

enum class Alignment { Left, Center, Right, Justify };

// Where a run ends in its paragraph's text, and its format in the document's table of formats.
struct RichSpan {
    std::uint32_t end;
    std::uint32_t format;

    bool operator==(const RichSpan&) const = default;
};

struct ParagraphLayout {
    Alignment alignment = Alignment::Left;
    int leftIndent = 0; // twips (1/1440 inch)
    int rightIndent = 0;
    int firstIndent = 0; // of the first line, relative to leftIndent

    bool operator==(const ParagraphLayout&) const = default;
};

// A paragraph keeps the text of all its runs in one string and each run as a span of it: a
// document of a million one-letter runs costs a few bytes a run, not a string and a format each.
struct RichParagraph : ParagraphLayout {
    std::string text;
    std::vector<RichSpan> spans;
};

class RichDocument {
public:
    // Starts a paragraph laid out as layout says.
    void AddParagraph(const ParagraphLayout& layout);
    // Lays out the last paragraph as layout says.
    void SetLastParagraphLayout(const ParagraphLayout& layout);
    // Appends text in a format to the last paragraph, starting one when there is none; text in
    // the format of the last run joins it.
    void AppendText(std::string_view text, std::uint32_t format);
    void AppendText(std::string_view text, const RichFormat& format) {
        AppendText(text, FormatIndex(format));
    }
    // The index of a format in the document's table, added when it is new.
    std::uint32_t FormatIndex(const RichFormat& format);

    const std::vector<RichParagraph>& Paragraphs() const { return paragraphs_; }
    const RichFormat& Format(std::uint32_t index) const { return formats_[index]; }
    std::size_t FormatCount() const { return formats_.size(); }
    // The runs of a paragraph, text and format each.
    std::vector<RichRun> Runs(std::size_t paragraph) const;

    // The same paragraphs with the same text in the same formats.
    bool operator==(const RichDocument& other) const;

private:
    struct FormatHash {
        std::size_t operator()(const RichFormat& format) const;
    };

    std::vector<RichParagraph> paragraphs_;
    std::vector<RichFormat> formats_;
    std::unordered_map<RichFormat, std::uint32_t, FormatHash> formatIndex_;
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
