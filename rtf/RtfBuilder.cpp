/*
 * Builds a RichDocument from the pieces of an RTF file: groups, text bytes and the settings made
 * by control words. The settings live in state_, which OpenGroup saves and CloseGroup restores, so
 * formatting and destination end with their group. Incoming bytes go by destination to the
 * document, the font table or the colour table, or are dropped. Text is decoded in the code page
 * of its font and appended in the format CurrentFormat works out. Finish closes the last paragraph
 * and hands the document over.
 */
#include "rtf/RtfBuilder.h"

#include "platform/Windows1252.h"

#include <algorithm>

namespace quiltor {

namespace {

constexpr int kLargestHalfPoints = 3276;
constexpr int kDefaultHalfPoints = 24;
// U+2028 in UTF-8, which the document uses for a line break within a paragraph.
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";

} // namespace

void RtfBuilder::OpenGroup() {
    // Groups beyond kMaxDepth are only counted, so that their closing braces do not pop states
    // saved by outer groups. Two groups too many take overflow_ to 2, and the next two closings
    // bring it back to 0.
    if (overflow_ > 0 || stack_.size() >= kMaxDepth) {
        ++overflow_;
        return;
    }
    stack_.push_back(state_);
    skip_ = 0;
}

void RtfBuilder::CloseGroup() {
    if (overflow_ > 0) {
        --overflow_;
        return;
    }
    // Ends a font whose name had no ";". This must come before the state is restored, as the
    // destination is part of it.
    if (state_.destination == Destination::FontTable && tables_.FontOpen()) {
        tables_.FinishFont();
    }
    // A closing brace without an opening one leaves the state as it is.
    if (!stack_.empty()) {
        state_ = stack_.back();
        stack_.pop_back();
    }
    skip_ = 0;
}

void RtfBuilder::AppendBytes(std::string_view bytes) {
    // Characters still to skip after \uN go first.
    const auto skipped = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(skip_));
    // With skip_ at 1, "?5" loses the "?" and keeps "5"; a fallback longer than these bytes goes
    // on into the next call.
    skip_ -= static_cast<int>(skipped);
    bytes.remove_prefix(skipped);
    if (bytes.empty()) {
        return;
    }
    switch (state_.destination) {
    case Destination::Text:
        if (!state_.character.hidden) {
            std::string text;
            Decoder().Decode(bytes, text);
            AppendText(std::move(text));
        }
        return;
    case Destination::ColourTable:
        for (const char c : bytes) {
            // Only the ";" counts here; the colour's parts arrive through SetRed, SetGreen and
            // SetBlue.
            if (c == ';') {
                tables_.EndColour();
            }
        }
        return;
    case Destination::FontTable:
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == ';') {
                tables_.FinishFont();
            } else {
                // Going byte by byte still decodes pairs, because the decoder holds a first byte
                // until the next call.
                AppendToFontName(bytes.substr(i, 1));
            }
        }
        return;
    case Destination::Skip:
        return;
    }
}

void RtfBuilder::AppendByte(std::uint8_t byte) {
    // A byte written as \'hh counts as one character of the fallback.
    if (skip_ > 0) {
        --skip_;
        return;
    }
    // Written as \'hh, a ";" is part of a name, not its end.
    const char c = static_cast<char>(byte);
    if (state_.destination == Destination::FontTable) {
        AppendToFontName(std::string_view(&c, 1));
    } else if (state_.destination == Destination::Text && !state_.character.hidden) {
        std::string text;
        Decoder().Decode(std::string_view(&c, 1), text);
        AppendText(std::move(text));
    }
}

// To be called once, after the last input, since the document is moved out. An open paragraph
// takes the layout in force at this point.
RichDocument RtfBuilder::Finish() {
    // Text after the last \par is a paragraph of its own.
    if (paragraphOpen_) {
        CloseParagraph();
    }
    return std::move(document_);
}

void RtfBuilder::AppendText(std::string text) {
    // The decoder gives nothing while it waits for the second byte of a pair; that must not open a
    // paragraph.
    if (text.empty()) {
        return;
    }
    // A line end given as a character (\'0d, \u10, or a byte a code page decodes to one)
    // breaks the line like \line.
    if (text.find_first_of("\r\n") != std::string::npos) {
        std::string broken;
        // Going by bytes is sound in UTF-8, where CR and LF never occur inside a longer character.
        // CR LF becomes two line breaks.
        for (const char c : text) {
            if (c == '\r' || c == '\n') {
                broken.append(kLineSeparator);
            } else {
                broken.push_back(c);
            }
        }
        text = std::move(broken);
    }
    const std::uint32_t format = CurrentFormat();
    if (!paragraphOpen_) {
        // The layout is a placeholder until CloseParagraph sets the real one.
        document_.AddParagraph({});
        paragraphOpen_ = true;
    }
    document_.AppendText(text, format);
}

void RtfBuilder::AppendToFontName(std::string_view bytes) {
    if (tables_.FontOpen()) {
        std::string text;
        Decoder().Decode(bytes, text);
        tables_.AppendToFontName(text);
    }
}

void RtfBuilder::AppendCharacter(char32_t c) {
    std::string text;
    AppendUtf8(c, text);
    if (state_.destination == Destination::FontTable) {
        tables_.AppendToFontName(text);
    } else if (state_.destination == Destination::Text && !state_.character.hidden) {
        AppendText(std::move(text));
    }
}

std::uint32_t RtfBuilder::CurrentFormat() {
    const CharacterState& ch = state_.character;
    // Text often comes in many small pieces of one format, so the last index is kept. Font and
    // colour numbers get their meaning from the tables, so the index is reused only if the tables'
    // version matches too.
    if (lastFormat_ && std::get<0>(*lastFormat_) == ch &&
        std::get<1>(*lastFormat_) == tables_.Version()) {
        return std::get<2>(*lastFormat_);
    }
    RichFormat format;
    format.bold = ch.bold;
    format.italic = ch.italic;
    format.underline = ch.underline;
    format.strike = ch.strike;
    format.halfPoints = ch.halfPoints;
    // A font without a name is the pane's default font, whatever family the table gives it.
    if (const std::string* name = tables_.FontName(ch.font); name != nullptr && !name->empty()) {
        format.font = *name;
        format.family = tables_.FamilyOfFont(ch.font);
    }
    format.colour = tables_.Colour(ch.colour);
    format.highlight = tables_.Colour(ch.highlight);
    const std::uint32_t index = document_.FormatIndex(format);
    lastFormat_.emplace(ch, tables_.Version(), index);
    return index;
}

CodePageDecoder& RtfBuilder::Decoder() {
    int codePage = 0;
    if (state_.destination == Destination::Text) {
        codePage = tables_.FontCodePage(state_.character.font);
    } else if (state_.destination == Destination::FontTable) {
        codePage = tables_.CurrentFontCodePage();
    }
    // The font's own code page wins; 0 means it has none, and the document's is used.
    return decoders_.For(codePage != 0 ? codePage : codePage_);
}

void RtfBuilder::CloseParagraph() {
    // A second \par in a row finds no open paragraph and adds an empty one.
    if (!paragraphOpen_) {
        document_.AddParagraph({});
    }
    // The layout is read at the end because RTF lets the settings in force at \par govern the
    // whole paragraph.
    document_.SetLastParagraphLayout(state_.paragraph);
    paragraphOpen_ = false;
}

void RtfBuilder::EndParagraph(int) {
    if (state_.destination == Destination::Text) {
        CloseParagraph();
    }
}

void RtfBuilder::ResetParagraph(int) {
    state_.paragraph = ParagraphLayout{};
}

void RtfBuilder::ResetCharacters(int) {
    state_.character = CharacterState{};
    // The default font is a setting of the document, so it is put back after the reset.
    state_.character.font = defaultFont_;
}

void RtfBuilder::SetBold(int on) {
    state_.character.bold = on != 0;
}

void RtfBuilder::SetItalic(int on) {
    state_.character.italic = on != 0;
}

void RtfBuilder::SetUnderline(int on) {
    state_.character.underline = on != 0;
}

void RtfBuilder::SetStrike(int on) {
    state_.character.strike = on != 0;
}

void RtfBuilder::SetHidden(int on) {
    state_.character.hidden = on != 0;
}

void RtfBuilder::SetFontSize(int halfPoints) {
    // Zero and negative sizes become 24, which is 12 pt; 5000 is cut to 3276.
    state_.character.halfPoints =
        halfPoints > 0 ? std::min(halfPoints, kLargestHalfPoints) : kDefaultHalfPoints;
}

void RtfBuilder::SelectFont(int font) {
    // The same control word starts an entry inside the font table and picks a font elsewhere.
    if (state_.destination == Destination::FontTable) {
        tables_.StartFont(font);
    } else {
        state_.character.font = font;
    }
}

void RtfBuilder::SetColour(int index) {
    state_.character.colour = index;
}

void RtfBuilder::SetHighlight(int index) {
    state_.character.highlight = index;
}

void RtfBuilder::SetAlignment(int alignment) {
    // The number must be the value of an Alignment, as the cast checks nothing.
    state_.paragraph.alignment = static_cast<Alignment>(alignment);
}

void RtfBuilder::SetLeftIndent(int twips) {
    state_.paragraph.leftIndent = twips;
}

void RtfBuilder::SetRightIndent(int twips) {
    state_.paragraph.rightIndent = twips;
}

void RtfBuilder::SetFirstIndent(int twips) {
    state_.paragraph.firstIndent = twips;
}

void RtfBuilder::SetCodePage(int codePage) {
    codePage_ = codePage;
    decoders_.ForgetPendingBytes();
}

void RtfBuilder::SetDefaultFont(int font) {
    defaultFont_ = font;
    // Text that comes before any font is chosen uses it too. States already saved for outer groups
    // keep their font.
    state_.character.font = font;
}

void RtfBuilder::SetFontCharset(int charset) {
    if (state_.destination == Destination::FontTable) {
        // A character set without a code page gives 0, so Decoder falls back to the document's.
        tables_.SetFontCodePage(CharsetCodePage(charset));
    }
}

void RtfBuilder::SetFontFamily(int family) {
    if (state_.destination == Destination::FontTable) {
        tables_.SetFontFamily(static_cast<FontFamily>(family));
    }
}

void RtfBuilder::StartFontTable(int) {
    // Nothing switches back explicitly: closing the group restores the earlier destination.
    state_.destination = Destination::FontTable;
}

void RtfBuilder::StartColourTable(int) {
    state_.destination = Destination::ColourTable;
    tables_.StartColourTable();
}

void RtfBuilder::SkipDestination(int) {
    state_.destination = Destination::Skip;
}

void RtfBuilder::SetRed(int value) {
    if (state_.destination == Destination::ColourTable) {
        tables_.SetRed(value);
    }
}

void RtfBuilder::SetGreen(int value) {
    if (state_.destination == Destination::ColourTable) {
        tables_.SetGreen(value);
    }
}

void RtfBuilder::SetBlue(int value) {
    if (state_.destination == Destination::ColourTable) {
        tables_.SetBlue(value);
    }
}

void RtfBuilder::AppendUnicode(int value) {
    // Set before the surrogate test, since each half of a pair brings its own fallback.
    skip_ = state_.unicodeSkip;
    // \uN is a signed 16-bit number: code units above 32767 are written negative.
    constexpr int kCodeUnits = 1 << 16;
    char32_t c = static_cast<char32_t>(value < 0 ? value + kCodeUnits : value);
    if (c >= 0xD800 && c <= 0xDBFF) {
        highSurrogate_ = c;
        return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF && highSurrogate_ != 0) {
        c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00);
    }
    highSurrogate_ = 0;
    // A second half without a first is passed on as it is, and AppendUtf8 turns it into U+FFFD.
    AppendCharacter(c);
}

void RtfBuilder::SetUnicodeSkip(int count) {
    // A fallback for one character is a few bytes at most; more is taken for a broken document.
    constexpr int kLongestFallback = 16;
    // Kept in state_, so the count holds for the group. A negative count becomes 0, which keeps
    // skip_ fit for the unsigned cast in AppendBytes.
    state_.unicodeSkip = std::clamp(count, 0, kLongestFallback);
}

void RtfBuilder::AppendSymbolCharacter(int character) {
    // Here the character can be part of a fallback and uses up one place of it;
    // AppendSpecialCharacter writes its character whatever skip_ says.
    if (skip_ > 0) {
        --skip_;
        return;
    }
    AppendCharacter(static_cast<char32_t>(character));
}

void RtfBuilder::AppendSpecialCharacter(int character) {
    AppendCharacter(static_cast<char32_t>(character));
}

void RtfBuilder::AppendLiteral(int byte) {
    const char c = static_cast<char>(byte);
    // Goes the way of plain text, so skipping, the destination and the code page apply, and a ";"
    // ends a font name, unlike in AppendByte.
    AppendBytes(std::string_view(&c, 1));
}

} // namespace quiltor
