/*
 * Turns an RTF control word or control symbol into one call on RtfBuilder. Two constant tables
 * pair each known word or symbol with a pointer to a builder member function and a number.
 * ApplyRtfWord finds its row by binary search, works out the number from the row's kind and the
 * token's parameter, and makes the call; ApplyRtfSymbol scans the short symbol table and passes
 * the row's own number. What neither table holds is dropped without a call. Nothing is remembered
 * here between calls: whatever a word changes is changed in the builder.
 */
#include "rtf/RtfKeywords.h"

#include "rtf/RichText.h"
#include "rtf/RtfBuilder.h"

#include <algorithm>
#include <iterator>

namespace quiltor {

namespace {

using Kind = RtfKeyword::Kind;
using B = RtfBuilder;

// Sorted by word, for a binary search.
constexpr RtfKeyword kKeywords[] = {
    {"annotation", Kind::Destination, &B::SkipDestination},
    {"ansi", Kind::Flag, &B::SetCodePage, 1252},
    {"ansicpg", Kind::Value, &B::SetCodePage},
    {"atnauthor", Kind::Destination, &B::SkipDestination},
    {"atnid", Kind::Destination, &B::SkipDestination},
    {"b", Kind::Toggle, &B::SetBold},
    {"blue", Kind::Value, &B::SetBlue},
    {"bullet", Kind::Symbol, &B::AppendSymbolCharacter, 0x2022},
    {"cb", Kind::Value, &B::SetHighlight},
    {"cf", Kind::Value, &B::SetColour},
    {"colorschememapping", Kind::Destination, &B::SkipDestination},
    {"colortbl", Kind::Destination, &B::StartColourTable},
    {"datastore", Kind::Destination, &B::SkipDestination},
    {"deff", Kind::Value, &B::SetDefaultFont},
    {"docvar", Kind::Destination, &B::SkipDestination},
    {"emdash", Kind::Symbol, &B::AppendSymbolCharacter, 0x2014},
    {"emspace", Kind::Symbol, &B::AppendSymbolCharacter, 0x2003},
    {"endash", Kind::Symbol, &B::AppendSymbolCharacter, 0x2013},
    {"enspace", Kind::Symbol, &B::AppendSymbolCharacter, 0x2002},
    {"f", Kind::Value, &B::SelectFont},
    {"falt", Kind::Destination, &B::SkipDestination},
    {"fbidi", Kind::Flag, &B::SetFontFamily, static_cast<int>(FontFamily::Unknown)},
    {"fcharset", Kind::Value, &B::SetFontCharset},
    {"fdecor", Kind::Flag, &B::SetFontFamily, static_cast<int>(FontFamily::Decor)},
    {"fi", Kind::Value, &B::SetFirstIndent},
    {"filetbl", Kind::Destination, &B::SkipDestination},
    {"fldinst", Kind::Destination, &B::SkipDestination},
    {"fldtype", Kind::Destination, &B::SkipDestination},
    {"fmodern", Kind::Flag, &B::SetFontFamily, static_cast<int>(FontFamily::Modern)},
    {"fnil", Kind::Flag, &B::SetFontFamily, static_cast<int>(FontFamily::Unknown)},
    {"fontemb", Kind::Destination, &B::SkipDestination},
    {"fontfile", Kind::Destination, &B::SkipDestination},
    {"fonttbl", Kind::Destination, &B::StartFontTable},
    {"footer", Kind::Destination, &B::SkipDestination},
    {"footerf", Kind::Destination, &B::SkipDestination},
    {"footerl", Kind::Destination, &B::SkipDestination},
    {"footerr", Kind::Destination, &B::SkipDestination},
    {"footnote", Kind::Destination, &B::SkipDestination},
    {"froman", Kind::Flag, &B::SetFontFamily, static_cast<int>(FontFamily::Roman)},
    {"fs", Kind::Value, &B::SetFontSize, 24},
    {"fscript", Kind::Flag, &B::SetFontFamily, static_cast<int>(FontFamily::Script)},
    {"fswiss", Kind::Flag, &B::SetFontFamily, static_cast<int>(FontFamily::Swiss)},
    {"ftech", Kind::Flag, &B::SetFontFamily, static_cast<int>(FontFamily::Tech)},
    {"generator", Kind::Destination, &B::SkipDestination},
    {"green", Kind::Value, &B::SetGreen},
    {"header", Kind::Destination, &B::SkipDestination},
    {"headerf", Kind::Destination, &B::SkipDestination},
    {"headerl", Kind::Destination, &B::SkipDestination},
    {"headerr", Kind::Destination, &B::SkipDestination},
    {"highlight", Kind::Value, &B::SetHighlight},
    {"i", Kind::Toggle, &B::SetItalic},
    {"info", Kind::Destination, &B::SkipDestination},
    {"latentstyles", Kind::Destination, &B::SkipDestination},
    {"ldblquote", Kind::Symbol, &B::AppendSymbolCharacter, 0x201C},
    {"li", Kind::Value, &B::SetLeftIndent},
    {"line", Kind::Symbol, &B::AppendSymbolCharacter, 0x2028},
    {"listoverridetable", Kind::Destination, &B::SkipDestination},
    {"listtable", Kind::Destination, &B::SkipDestination},
    {"lquote", Kind::Symbol, &B::AppendSymbolCharacter, 0x2018},
    {"mac", Kind::Flag, &B::SetCodePage, 10000},
    {"mmathPr", Kind::Destination, &B::SkipDestination},
    {"nonshppict", Kind::Destination, &B::SkipDestination},
    {"objclass", Kind::Destination, &B::SkipDestination},
    {"objdata", Kind::Destination, &B::SkipDestination},
    {"object", Kind::Destination, &B::SkipDestination},
    {"page", Kind::Flag, &B::EndParagraph},
    {"panose", Kind::Destination, &B::SkipDestination},
    {"par", Kind::Flag, &B::EndParagraph},
    {"pard", Kind::Flag, &B::ResetParagraph},
    {"pc", Kind::Flag, &B::SetCodePage, 437},
    {"pca", Kind::Flag, &B::SetCodePage, 850},
    {"pgdsctbl", Kind::Destination, &B::SkipDestination},
    {"pict", Kind::Destination, &B::SkipDestination},
    {"plain", Kind::Flag, &B::ResetCharacters},
    {"private", Kind::Destination, &B::SkipDestination},
    {"qc", Kind::Flag, &B::SetAlignment, static_cast<int>(Alignment::Center)},
    {"qj", Kind::Flag, &B::SetAlignment, static_cast<int>(Alignment::Justify)},
    {"ql", Kind::Flag, &B::SetAlignment, static_cast<int>(Alignment::Left)},
    {"qmspace", Kind::Symbol, &B::AppendSymbolCharacter, 0x2005},
    {"qr", Kind::Flag, &B::SetAlignment, static_cast<int>(Alignment::Right)},
    {"rdblquote", Kind::Symbol, &B::AppendSymbolCharacter, 0x201D},
    {"red", Kind::Value, &B::SetRed},
    {"revtbl", Kind::Destination, &B::SkipDestination},
    {"ri", Kind::Value, &B::SetRightIndent},
    {"rquote", Kind::Symbol, &B::AppendSymbolCharacter, 0x2019},
    {"rsidtbl", Kind::Destination, &B::SkipDestination},
    {"sect", Kind::Flag, &B::EndParagraph},
    {"shpinst", Kind::Destination, &B::SkipDestination},
    {"sn", Kind::Destination, &B::SkipDestination},
    {"sp", Kind::Destination, &B::SkipDestination},
    {"strike", Kind::Toggle, &B::SetStrike},
    {"striked", Kind::Toggle, &B::SetStrike},
    {"stylesheet", Kind::Destination, &B::SkipDestination},
    {"sv", Kind::Destination, &B::SkipDestination},
    {"tab", Kind::Symbol, &B::AppendSymbolCharacter, '\t'},
    {"tc", Kind::Destination, &B::SkipDestination},
    {"template", Kind::Destination, &B::SkipDestination},
    {"themedata", Kind::Destination, &B::SkipDestination},
    {"txe", Kind::Destination, &B::SkipDestination},
    {"u", Kind::Value, &B::AppendUnicode},
    {"uc", Kind::Value, &B::SetUnicodeSkip},
    {"ul", Kind::Toggle, &B::SetUnderline},
    {"uld", Kind::Toggle, &B::SetUnderline},
    {"uldash", Kind::Toggle, &B::SetUnderline},
    {"uldb", Kind::Toggle, &B::SetUnderline},
    {"ulnone", Kind::Flag, &B::SetUnderline, 0},
    {"ulth", Kind::Toggle, &B::SetUnderline},
    {"ulw", Kind::Toggle, &B::SetUnderline},
    {"ulwave", Kind::Toggle, &B::SetUnderline},
    {"userprops", Kind::Destination, &B::SkipDestination},
    {"v", Kind::Toggle, &B::SetHidden},
    {"wgrffmtfilter", Kind::Destination, &B::SkipDestination},
    {"xe", Kind::Destination, &B::SkipDestination},
    {"xmlnstbl", Kind::Destination, &B::SkipDestination},
};

// The control symbols that mean something, each with its setter and the value it hands over.
struct RtfSymbol {
    // The one byte after the backslash. The tokenizer turns \' into a hex byte or an empty text
    // itself, so that one does not arrive as a symbol.
    char symbol;
    // The same signature as RtfKeyword's apply, so a setter can serve both tables, as EndParagraph
    // does for \par and for a backslash before a line break.
    void (RtfBuilder::*apply)(int value);
    // For a literal the character itself, for a special character its Unicode code point; the 0
    // merely fills the parameter where the setter has no use for one.
    int value;
};
// Order does not matter here, unlike in kKeywords, because the lookup is a plain scan. A backslash
// before CR LF ends one paragraph, not two: the CR becomes the symbol, and the tokenizer drops the
// LF as a bare line break. \* acts at once, before the word behind it has been read.
constexpr RtfSymbol kSymbols[] = {
    {'\n', &B::EndParagraph, 0},
    {'\r', &B::EndParagraph, 0},
    {'*', &B::SkipDestination, 0},
    {'\\', &B::AppendLiteral, '\\'},
    {'{', &B::AppendLiteral, '{'},
    {'}', &B::AppendLiteral, '}'},
    {'~', &B::AppendSpecialCharacter, 0xA0},   // a blank that does not break
    {'_', &B::AppendSpecialCharacter, 0x2011}, // a hyphen that does not break
};

// Compares byte by byte, so a prefix comes before the longer word ("f" before "falt") and capitals
// before small letters. The check below and the search share this order; a different order in
// either would make the check worthless.
constexpr bool ByWord(const RtfKeyword& a, const RtfKeyword& b) {
    return a.word < b.word;
}
// lower_bound needs sorted rows, and a row added out of place could make words unfindable, so the
// build stops instead. A word entered twice still passes: is_sorted accepts equal neighbours, and
// the search would then find just the first of them.
static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords), ByWord));

// The keyword for a word; nullptr for a word the reader ignores.
const RtfKeyword* FindRtfKeyword(std::string_view word) {
    // ByWord compares two rows, so the word is wrapped in one. Its kind and null apply are never
    // used, since the function returns table rows, not this key.
    const RtfKeyword key{word, Kind::Flag, nullptr};
    // This is the first row not less than the word, which need not be a match: "bold" stops at
    // "bullet", and "zoom" runs to the end.
    const auto* found = std::lower_bound(std::begin(kKeywords), std::end(kKeywords), key, ByWord);
    // The end has to be ruled out before the row is read; the comparison then turns a near miss
    // like "bold" into nullptr.
    return found != std::end(kKeywords) && found->word == word ? found : nullptr;
}

} // namespace

// The parameter counts for Toggle and Value words alone, so \par5 acts like \par. No range is
// checked here: \fs-3 reaches SetFontSize as -3, and limits are up to the setters.
void ApplyRtfWord(RtfBuilder& builder, std::string_view word, bool hasParameter, int parameter) {
    const RtfKeyword* keyword = FindRtfKeyword(word);
    // Ignoring a word does not hide the text after it, which is still handed to the builder. A
    // group whose text must not show needs its word in the table as a Destination, or \* ahead of
    // it.
    if (keyword == nullptr) {
        return;
    }
    int value = keyword->value;
    switch (keyword->kind) {
    case Kind::Toggle:
        // \b and \b1 give 1, \b0 gives 0, and \b-1 counts as on. A bare \b arrives with parameter
        // 0, which would read as off, so hasParameter is asked first.
        value = !hasParameter || parameter != 0 ? 1 : 0;
        break;
    case Kind::Value:
        // \fs28 gives 28 and a bare \fs its row's 24. A bare \cf gives 0, the default for rows
        // that name no number. A written 0 is passed on as it is.
        value = hasParameter ? parameter : keyword->value;
        break;
    case Kind::Flag:
    case Kind::Destination:
    case Kind::Symbol:
        break;
    }
    (builder.*keyword->apply)(value);
}

// The first matching row ends the scan, so a second row for the same symbol would never be
// reached.
void ApplyRtfSymbol(RtfBuilder& builder, char symbol) {
    for (const RtfSymbol& known : kSymbols) {
        if (known.symbol == symbol) {
            (builder.*known.apply)(known.value);
            return;
        }
    }
}

} // namespace quiltor
