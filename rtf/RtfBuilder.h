#pragma once

#include "rtf/CodePages.h"
#include "rtf/RichText.h"
#include "rtf/RtfTables.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quiltor {

// Builds a RichDocument from RTF's tokens: the group stack with each group's character and
// paragraph state, the font and colour tables, and the text, decoded from the code page in use.
// The keyword table (RtfKeywords) calls the setters below, one per RTF word or family of words.
class RtfBuilder {
public:
    // Groups deeper than this are skipped whole: their braces are still counted, nothing else of
    // them is kept, so memory stays bounded however deep a document nests.
    static constexpr std::size_t kMaxDepth = 200;

    void OpenGroup();
    void CloseGroup();
    // Inside a group too deep to keep, only braces count.
    bool SkippingDeepGroup() const { return overflow_ > 0; }

    // Text written as itself, in the document's or the font's code page.
    void AppendBytes(std::string_view bytes);
    // A byte written as \'hh.
    void AppendByte(std::uint8_t byte);

    RichDocument Finish();

    // What the words set. Each takes the word's value: for a toggle 1 or 0, for a value word its
    // parameter, for the others the fixed value the keyword table gives.
    void EndParagraph(int);
    void ResetParagraph(int);
    void ResetCharacters(int);
    void SetBold(int on);
    void SetItalic(int on);
    void SetUnderline(int on);
    void SetStrike(int on);
    void SetHidden(int on);
    void SetFontSize(int halfPoints);
    void SelectFont(int font);
    void SetColour(int index);
    void SetHighlight(int index);
    void SetAlignment(int alignment);
    void SetLeftIndent(int twips);
    void SetRightIndent(int twips);
    void SetFirstIndent(int twips);
    void SetCodePage(int codePage);
    void SetDefaultFont(int font);
    void SetFontCharset(int charset);
    void SetFontFamily(int family);
    void StartFontTable(int);
    void StartColourTable(int);
    void SkipDestination(int);
    void SetRed(int value);
    void SetGreen(int value);
    void SetBlue(int value);
    void AppendUnicode(int value);
    void SetUnicodeSkip(int count);
    // The character a symbol word stands for (\tab, \emdash); it counts against \uN's
    // fallback.
    void AppendSymbolCharacter(int character);
    // A character that a control symbol stands for (\~, \_).
    void AppendSpecialCharacter(int character);
    // A character RTF marks out (\\, \{, \}), taken as text.
    void AppendLiteral(int byte);

private:
    enum class Destination { Text, Skip, FontTable, ColourTable };

    struct CharacterState {
        bool bold = false, italic = false, underline = false, strike = false, hidden = false;
        int halfPoints = 24;
        int font = -1;
        int colour = 0;
        int highlight = 0;
        bool operator==(const CharacterState&) const = default;
    };
    struct GroupState {
        CharacterState character;
        ParagraphLayout paragraph;
        Destination destination = Destination::Text;
        int unicodeSkip = 1;
    };

    void AppendText(std::string text);
    void AppendToFontName(std::string_view bytes);
    void CloseParagraph();
    void AppendCharacter(char32_t c);
    CodePageDecoder& Decoder();
    std::uint32_t CurrentFormat();

    GroupState state_;
    std::vector<GroupState> stack_;
    int overflow_ = 0;
    int skip_ = 0; // characters still to skip after \uN
    char32_t highSurrogate_ = 0;

    int codePage_ = 1252;
    CodePageDecoders decoders_;
    int defaultFont_ = -1;
    RtfTables tables_;

    RichDocument document_;
    bool paragraphOpen_ = false;
    // The format of the last text, while the character state and the tables stay as they were.
    std::optional<std::tuple<CharacterState, unsigned, std::uint32_t>> lastFormat_;
};

} // namespace quiltor
