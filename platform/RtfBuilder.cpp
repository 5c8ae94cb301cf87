/*
 * Builds a RichDocument from the pieces of an RTF text: groups, bytes, symbols and control words,
 * given in file order. The current destination, character and paragraph settings live in state_,
 * which OpenGroup saves and CloseGroup restores, so a setting lasts until its group ends. Text is
 * decoded with the code page of its font, paired with a format index and added to the open
 * paragraph. Fonts and colours are looked up when text is added, so their tables must come before
 * the text that uses them. Finish comes last, as it moves the document out.
 */
#include "platform/RtfBuilder.h"

#include "platform/Text8.h"

#include <algorithm>

namespace quiltor {

namespace {

constexpr std::size_t kMostFonts = 4096;
constexpr std::size_t kLongestFontName = 256;
constexpr int kLargestHalfPoints = 3276;
constexpr int kDefaultHalfPoints = 24;
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";

} // namespace

void RtfBuilder::OpenGroup() {
    // Groups beyond kMaxDepth are only counted, so that their closing braces are matched with them
    // and do not pop the state of an outer group.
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
    // An entry may end with its group instead of a ";". This is tested before the state is
    // restored, as the outer group may have another destination. A skipped group inside an entry
    // has the destination Skip and leaves the font open.
    if (state_.destination == Destination::FontTable && fontOpen_) {
        FinishFont();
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
    // With skip_ at 1, "?abc" leaves "abc" and skip_ at 0. If the bytes run out first, the rest of
    // the count waits for the next call.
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
        // Only the ";" matters here, as the components arrive through SetRed, SetGreen and
        // SetBlue.
        for (const char c : bytes) {
            if (c == ';') {
                AppendColourEntry();
            }
        }
        return;
    case Destination::FontTable:
        for (const char c : bytes) {
            if (c == ';') {
                FinishFont();
            } else if (fontOpen_) {
                std::string text;
                Decoder().Decode(std::string_view(&c, 1), text);
                AppendToFontName(text);
            }
        }
        return;
    case Destination::Skip:
        return;
    }
}

void RtfBuilder::AppendByte(std::uint8_t byte) {
    // A \'hh counts as one character to skip.
    if (skip_ > 0) {
        --skip_;
        return;
    }
    // Written as \'hh, a ";" is part of a name, not its end.
    const char c = static_cast<char>(byte);
    if (state_.destination == Destination::FontTable && fontOpen_) {
        std::string text;
        Decoder().Decode(std::string_view(&c, 1), text);
        AppendToFontName(text);
    } else if (state_.destination == Destination::Text && !state_.character.hidden) {
        std::string text;
        Decoder().Decode(std::string_view(&c, 1), text);
        AppendText(std::move(text));
    }
}

void RtfBuilder::ApplySymbol(char symbol) {
    switch (symbol) {
    case '*':
        // The rest of the group is dropped, unless a later control word in it chooses another
        // destination.
        SkipDestination(0);
        return;
    case '\\':
    case '{':
    case '}':
        // Escaped characters go the way of plain bytes, so they too count as characters to skip.
        AppendBytes(std::string_view(&symbol, 1));
        return;
    case '~':
        AppendCharacter(0xA0);
        return;
    case '_':
        AppendCharacter(0x2011);
        return;
    case '\r':
    case '\n':
        // A backslash before a line end means the same as \par.
        EndParagraph(0);
        return;
    default: // \- optional hyphen, \| and \: formula and index marks
        return;
    }
}

RichDocument RtfBuilder::Finish() {
    // Text after the last \par is a paragraph of its own.
    if (paragraphOpen_) {
        CloseParagraph();
    }
    return std::move(document_);
}

void RtfBuilder::AppendText(std::string text) {
    if (text.empty()) {
        return;
    }
    // A line end given as a character (\'0d, \u10) breaks the line like \line.
    if (text == "\r" || text == "\n") {
        text = kLineSeparator;
    }
    const std::uint32_t format = CurrentFormat();
    // A paragraph is opened by its first text, so a document ending in \par gets no empty
    // paragraph after it.
    if (!paragraphOpen_) {
        document_.AddParagraph({});
        paragraphOpen_ = true;
    }
    document_.AppendText(text, format);
}

void RtfBuilder::AppendCharacter(char32_t c) {
    std::string text;
    AppendUtf8(c, text);
    if (state_.destination == Destination::FontTable) {
        if (fontOpen_) {
            AppendToFontName(text);
        }
    } else if (state_.destination == Destination::Text && !state_.character.hidden) {
        AppendText(std::move(text));
    }
}

std::uint32_t RtfBuilder::CurrentFormat() {
    const CharacterState& ch = state_.character;
    // Successive pieces of text often share their settings, so the last format is kept. Whatever
    // changes the font or colour table must reset lastFormat_, or the same numbers would keep
    // their old meaning.
    if (lastFormat_ && lastFormat_->first == ch) {
        return lastFormat_->second;
    }
    RichFormat format;
    format.bold = ch.bold;
    format.italic = ch.italic;
    format.underline = ch.underline;
    format.strike = ch.strike;
    format.halfPoints = ch.halfPoints;
    if (const auto font = fonts_.find(ch.font); font != fonts_.end()) {
        format.font = font->second.name;
    }
    const auto colour = [this](int index) -> std::optional<std::uint32_t> {
        // Index 0 and numbers outside the table mean no colour of their own.
        if (index <= 0 || static_cast<std::size_t>(index) >= colours_.size()) {
            return std::nullopt;
        }
        return colours_[static_cast<std::size_t>(index)];
    };
    format.colour = colour(ch.colour);
    format.highlight = colour(ch.highlight);
    const std::uint32_t index = document_.FormatIndex(format);
    lastFormat_.emplace(ch, index);
    return index;
}

CodePageDecoder& RtfBuilder::Decoder() {
    int codePage = codePage_;
    if (state_.destination == Destination::Text) {
        // A font's code page goes before the document's; 0 means that the font names none.
        if (const auto font = fonts_.find(state_.character.font);
            font != fonts_.end() && font->second.codePage != 0) {
            codePage = font->second.codePage;
        }
    } else if (state_.destination == Destination::FontTable && font_.codePage != 0) {
        codePage = font_.codePage;
    }
    return decoders_.For(codePage);
}

// A font's name: printable characters only, and not without end.
void RtfBuilder::AppendToFontName(std::string_view text) {
    const bool printable =
        std::none_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; }) &&
        text != kLineSeparator && text != "\xEF\xBF\xBD";
    // The length is tested before the append, so a name of 255 bytes can still take a whole
    // character and no UTF-8 sequence is cut.
    if (font_.name.size() < kLongestFontName && printable) {
        font_.name += text;
    }
}

void RtfBuilder::AppendColourEntry() {
    // A component of -1 was not given. An entry with none given stands for the default colour;
    // otherwise the missing ones count as 0, so red 255 alone gives 0xFF0000.
    colours_.push_back(
        red_ < 0 && green_ < 0 && blue_ < 0
            ? std::nullopt
            : std::optional<std::uint32_t>(static_cast<std::uint32_t>(std::max(red_, 0)) << 16 |
                                           static_cast<std::uint32_t>(std::max(green_, 0)) << 8 |
                                           static_cast<std::uint32_t>(std::max(blue_, 0))));
    red_ = green_ = blue_ = -1;
    lastFormat_.reset();
}

void RtfBuilder::StartFont(int index) {
    // A new font number also ends an entry that had no ";".
    if (fontOpen_) {
        FinishFont();
    }
    fontOpen_ = true;
    fontIndex_ = index;
    font_ = Font{};
}

void RtfBuilder::FinishFont() {
    // A later entry with the same number replaces the earlier one. Once the table is full, further
    // entries are dropped.
    if (fontOpen_ && fonts_.size() < kMostFonts) {
        fonts_[fontIndex_] = font_;
        lastFormat_.reset();
    }
    fontOpen_ = false;
}

void RtfBuilder::CloseParagraph() {
    // A \par with no text before it still makes an empty paragraph.
    if (!paragraphOpen_) {
        document_.AddParagraph({});
    }
    // The layout in force at the paragraph's end applies to the whole of it, even if it was set
    // after the text.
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
    // The reset returns to the document's default font, which need not be number 0.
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
    state_.character.halfPoints =
        halfPoints > 0 ? std::min(halfPoints, kLargestHalfPoints) : kDefaultHalfPoints;
}

void RtfBuilder::SelectFont(int font) {
    // The same control word starts an entry inside the font table and selects a font elsewhere.
    if (state_.destination == Destination::FontTable) {
        StartFont(font);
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
    // The caller must pass the number of an Alignment value, from 0 for Left to 3 for Justify.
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
    // Text that comes before a font is selected must use the default too, so the current font
    // changes with it.
    state_.character.font = font;
}

void RtfBuilder::SetFontCharset(int charset) {
    if (state_.destination == Destination::FontTable && fontOpen_) {
        font_.codePage = CharsetCodePage(charset);
    }
}

void RtfBuilder::StartFontTable(int) {
    state_.destination = Destination::FontTable;
}

void RtfBuilder::StartColourTable(int) {
    state_.destination = Destination::ColourTable;
    // Components left from before must not colour the first entry.
    red_ = green_ = blue_ = -1;
}

void RtfBuilder::SkipDestination(int) {
    state_.destination = Destination::Skip;
}

void RtfBuilder::SetRed(int value) {
    if (state_.destination == Destination::ColourTable) {
        // The clamp keeps the component within its eight bits when AppendColourEntry shifts it
        // into place.
        red_ = std::clamp(value, 0, 255);
    }
}

void RtfBuilder::SetGreen(int value) {
    if (state_.destination == Destination::ColourTable) {
        green_ = std::clamp(value, 0, 255);
    }
}

void RtfBuilder::SetBlue(int value) {
    if (state_.destination == Destination::ColourTable) {
        blue_ = std::clamp(value, 0, 255);
    }
}

void RtfBuilder::AppendUnicode(int value) {
    skip_ = state_.unicodeSkip;
    // RTF writes N as a signed 16-bit number, so -10179 means 0xD83D. That is a high surrogate and
    // waits for its partner: -8704 means 0xDE00, and the two make 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    char32_t c = static_cast<char32_t>(value < 0 ? value + 65536 : value);
    if (c >= 0xD800 && c <= 0xDBFF) {
        highSurrogate_ = c;
        return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF && highSurrogate_ != 0) {
        c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00);
    }
    // A high surrogate followed by something other than a low one is dropped.
    highSurrogate_ = 0;
    AppendCharacter(c);
}

void RtfBuilder::SetUnicodeSkip(int count) {
    state_.unicodeSkip = std::clamp(count, 0, 16);
}

void RtfBuilder::AppendSymbolCharacter(int character) {
    // A character given by a control word also counts as one to skip.
    if (skip_ > 0) {
        --skip_;
        return;
    }
    AppendCharacter(static_cast<char32_t>(character));
}

} // namespace quiltor
