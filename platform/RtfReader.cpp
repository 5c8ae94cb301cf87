/*
 * Turns RTF bytes into a RichDocument in one forward pass. Read sends braces to Open and Close,
 * backslashes to Control and other bytes except line ends to Byte. Control words change state_,
 * which Open saves and Close restores, while text ends up in AppendText and joins a run under the
 * format in force at that moment. Fonts and colours are looked up as text arrives, so their tables
 * have to come before the text that uses them. The group's destination decides where text goes.
 */
#include "platform/RichText.h"
#include "platform/Text8.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <iconv.h>
#include <map>
#include <memory>

namespace quiltor {

namespace {

// Deeper groups than this are skipped whole: their braces are still counted, nothing else of
// them is kept, so memory stays bounded however deep a document nests.
constexpr int kMaxDepth = 200;

// Turns the 8-bit text of a code page (single- or double-byte) into characters, through iconv;
// windows-1252 without it, and in place of a code page iconv does not know.
class CodePageDecoder {
public:
    // Leaves handle_ at -1 both when iconv is not asked and when iconv_open fails; Feed takes that
    // one value as the sign to use windows-1252.
    explicit CodePageDecoder(int codePage) {
        if (codePage != 1252 && codePage > 0) {
            // 10000 is opened under a name of its own; other numbers are put after CP, so 932
            // becomes CP932.
            const std::string name =
                codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
            // UTF-32LE fixes the byte order, so iconv writes no byte order mark and the four bytes
            // can land directly in a char32_t on a little-endian machine.
            handle_ = ::iconv_open("UTF-32LE", name.c_str());
        }
    }
    ~CodePageDecoder() {
        if (handle_ != reinterpret_cast<iconv_t>(-1)) {
            ::iconv_close(handle_);
        }
    }
    // The handle has one owner; a copy would close it a second time.
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // Feeds one byte; appends the character it completes, if any, to out.
    void Feed(unsigned char byte, std::string& out) {
        if (handle_ == reinterpret_cast<iconv_t>(-1)) {
            AppendUtf8(FromWindows1252(byte), out);
            return;
        }
        // Bytes collect here until they make a character. In code page 932, 0x82 alone is
        // incomplete and waits; 0xA0 after it completes the pair and gives U+3042.
        pending_[pendingSize_++] = static_cast<char>(byte);
        char32_t c = 0;
        char* in = pending_.data();
        std::size_t inLeft = pendingSize_;
        char* result = reinterpret_cast<char*>(&c);
        std::size_t resultLeft = sizeof c;
        ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        // The call above puts iconv back in its initial state, because pending_ is converted again
        // from its first byte and not continued from the last call.
        const std::size_t done = ::iconv(handle_, &in, &inLeft, &result, &resultLeft);
        if (done != static_cast<std::size_t>(-1) && resultLeft == 0) {
            AppendUtf8(c, out);
            pendingSize_ = 0;
        } else if (errno == EINVAL && pendingSize_ < pending_.size()) {
            return; // the first byte of a pair: wait for the second
        } else {
            // Bytes that cannot form a character are given up together as one U+FFFD, and decoding
            // starts afresh with the next byte.
            AppendUtf8(0xFFFD, out);
            pendingSize_ = 0;
        }
    }

private:
    iconv_t handle_ = reinterpret_cast<iconv_t>(-1);
    std::array<char, 4> pending_{};
    std::size_t pendingSize_ = 0;
};

// The code page a font's character set stands for.
int CharsetCodePage(int charset) {
    // The result goes to Font::codePage, where 0 makes Decoder fall back on codePage_.
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    default:
        return 0; // the document's code page
    }
}

// Where a group's text goes: into the paragraph, nowhere, into the open font's name, or into
// colour entries ended by semicolons. Nested groups inherit it through the copy of state_.
enum class Destination { Text, Skip, FontTable, ColourTable };

// What \plain resets. Font and colours are kept as the document's own indexes until CurrentFormat
// looks them up.
struct CharacterState {
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    // In half-points, so 24 is 12 points.
    int halfPoints = 24;
    int font = -1;
    int colour = 0;
    int highlight = 0;
};

// What \pard resets. It is read when a paragraph ends, not when it begins.
struct ParagraphState {
    Alignment alignment = Alignment::Left;
    int left = 0, right = 0, first = 0;
};

// Everything a closing brace undoes. What must outlive a group, such as the tables and the code
// page, is kept in Reader instead.
struct GroupState {
    CharacterState character;
    ParagraphState paragraph;
    Destination destination = Destination::Text;
    int unicodeSkip = 1;
};

struct Font {
    std::string name;
    int codePage = 0;
};

// Good for one document: Read moves document_ out. in_ is a view, so the bytes have to outlive the
// reader.
class Reader {
public:
    explicit Reader(std::string_view rtf) : in_(rtf) {}

    RichDocument Read() {
        while (position_ < in_.size()) {
            const char c = in_[position_++];
            switch (c) {
            case '{':
                Open();
                break;
            case '}':
                Close();
                break;
            case '\\':
                Control();
                break;
            case '\r':
            case '\n':
                break;
            default:
                Byte(static_cast<unsigned char>(c));
            }
        }
        // Text after the last \par still makes a paragraph; without text nothing is added, so a
        // final \par leaves no empty one behind.
        if (!paragraph_.runs.empty()) {
            EndParagraph();
        }
        return std::move(document_);
    }

private:
    void Open() {
        // With 203 groups open, stack_ holds 200 and overflow_ is 3; three closing braces bring it
        // back to 0 before stack_ is popped again.
        if (overflow_ > 0 || stack_.size() >= kMaxDepth) {
            ++overflow_;
            return;
        }
        // state_ itself stays as it is, so the new group starts with the formatting and
        // destination of the one around it.
        stack_.push_back(state_);
        skip_ = 0;
    }

    void Close() {
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        // Looks at the destination of the group being closed, so it must run before state_ is
        // restored. It stores a font whose name has no semicolon, while a skipped group inside the
        // entry, such as {\*\panose ...}, leaves the font open.
        if (state_.destination == Destination::FontTable && fontOpen_) {
            FinishFont();
        }
        // One closing brace too many is ignored and leaves the state as it is.
        if (!stack_.empty()) {
            state_ = stack_.back();
            stack_.pop_back();
        }
        skip_ = 0;
    }

    void Control() {
        if (position_ >= in_.size()) {
            return;
        }
        const char c = in_[position_];
        if (IsLetter(c)) {
            Word();
            return;
        }
        // Stepping over the symbol before the overflow test keeps an escaped \{ or \} in a group
        // that is too deep from being counted as a brace.
        ++position_;
        if (overflow_ > 0) {
            if (c == '\'') {
                position_ = std::min(in_.size(), position_ + 2);
            }
            return;
        }
        switch (c) {
        case '\'': {
            const int high = position_ < in_.size() ? Hex(in_[position_]) : -1;
            const int low = position_ + 1 < in_.size() ? Hex(in_[position_ + 1]) : -1;
            if (high < 0 || low < 0) {
                return;
            }
            position_ += 2;
            // The whole \'hh counts as one fallback character.
            if (skip_ > 0) {
                --skip_;
                return;
            }
            EncodedByte(static_cast<unsigned char>(high * 16 + low));
            return;
        }
        case '*':
            // Close ends the skipping by bringing back the outer group's destination.
            state_.destination = Destination::Skip;
            return;
        case '\\':
        case '{':
        case '}':
            Byte(static_cast<unsigned char>(c));
            return;
        case '~':
            Character(0xA0);
            return;
        case '_':
            Character(0x2011);
            return;
        // A backslash at the end of a line is another way to write \par.
        case '\r':
        case '\n':
            Paragraph();
            return;
        default: // \- optional hyphen, \| and \: formula and index marks
            return;
        }
    }

    void Word() {
        const std::size_t start = position_;
        while (position_ < in_.size() && IsLetter(in_[position_]) && position_ - start < 32) {
            ++position_;
        }
        const std::string_view word = in_.substr(start, position_ - start);
        bool hasParameter = false;
        long long parameter = 0;
        const std::size_t numberStart = position_;
        if (position_ < in_.size() && in_[position_] == '-') {
            ++position_;
        }
        while (position_ < in_.size() && IsDigit(in_[position_])) {
            // Digits past this bound are consumed but not added. At most 11 count, so the value
            // fits long long, and the clamp below brings it into the range of int.
            if (position_ - numberStart < 11) {
                parameter = parameter * 10 + (in_[position_] - '0');
            }
            ++position_;
            hasParameter = true;
        }
        if (hasParameter && in_[numberStart] == '-') {
            parameter = -parameter;
        } else if (!hasParameter) {
            // A minus sign with no digit after it is no parameter; it is given back and read as
            // text.
            position_ = numberStart;
        }
        parameter = std::clamp<long long>(parameter, -2147483647LL, 2147483647LL);
        // One space belongs to the control word and ends it; a second one is text.
        if (position_ < in_.size() && in_[position_] == ' ') {
            ++position_;
        }
        // Comes before the overflow test because the data may hold bytes that look like braces,
        // which would upset the count even in a group that is dropped.
        if (word == "bin") {
            // Binary data follows; skipped even where it would be shown.
            const std::size_t length =
                hasParameter && parameter > 0 ? static_cast<std::size_t>(parameter) : 0;
            position_ = std::min(in_.size(), position_ + length);
            return;
        }
        if (overflow_ > 0) {
            return;
        }
        Apply(word, hasParameter, static_cast<int>(parameter));
    }

    void Apply(std::string_view word, bool hasParameter, int parameter) {
        // \b and \b1 turn bold on, \b0 turns it off.
        const bool on = !hasParameter || parameter != 0;
        CharacterState& ch = state_.character;
        ParagraphState& pa = state_.paragraph;

        // A control word that is a character of its own counts against \uN's fallback.
        if (skip_ > 0 && Symbol(word) != 0) {
            --skip_;
            return;
        }
        if (word == "u") {
            Unicode(parameter);
        } else if (word == "uc") {
            state_.unicodeSkip = std::clamp(parameter, 0, 16);
        } else if (word == "par" || word == "sect" || word == "page") {
            Paragraph();
        } else if (const char32_t symbol = Symbol(word); symbol != 0) {
            Character(symbol);
        } else if (word == "pard") {
            pa = ParagraphState{};
        } else if (word == "plain") {
            ch = CharacterState{};
            // A fresh CharacterState has font -1, no font chosen, so the default from \deff is put
            // in.
            ch.font = defaultFont_;
        } else if (word == "b") {
            ch.bold = on;
        } else if (word == "i") {
            ch.italic = on;
        } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" ||
                   word == "uldash" || word == "ulwave" || word == "ulth") {
            ch.underline = on;
        } else if (word == "ulnone") {
            ch.underline = false;
        } else if (word == "strike" || word == "striked") {
            ch.strike = on;
        } else if (word == "v") {
            ch.hidden = on;
        } else if (word == "fs") {
            // \fs without a number, with 0 or with a negative one gives 24; large values are held
            // at 3276.
            ch.halfPoints = hasParameter && parameter > 0 ? std::min(parameter, 3276) : 24;
        } else if (word == "f") {
            if (state_.destination == Destination::FontTable) {
                StartFont(parameter);
            } else {
                ch.font = parameter;
            }
        } else if (word == "cf") {
            ch.colour = parameter;
        } else if (word == "highlight" || word == "cb") {
            ch.highlight = parameter;
        } else if (word == "ql") {
            pa.alignment = Alignment::Left;
        } else if (word == "qc") {
            pa.alignment = Alignment::Center;
        } else if (word == "qr") {
            pa.alignment = Alignment::Right;
        } else if (word == "qj") {
            pa.alignment = Alignment::Justify;
        } else if (word == "li") {
            pa.left = parameter;
        } else if (word == "ri") {
            pa.right = parameter;
        } else if (word == "fi") {
            pa.first = parameter;
        } else if (word == "ansicpg") {
            // The last of these words wins, so \ansi\ansicpg1251 ends with 1251.
            SetCodePage(parameter);
        } else if (word == "ansi") {
            SetCodePage(1252);
        } else if (word == "mac") {
            SetCodePage(10000);
        } else if (word == "pc") {
            SetCodePage(437);
        } else if (word == "pca") {
            SetCodePage(850);
        } else if (word == "deff") {
            defaultFont_ = parameter;
            // Text may start without \plain or \f, so the default takes effect at once as well.
            ch.font = parameter;
        } else if (word == "fcharset") {
            // Needs the entry that \f opened, and has to come before the name, whose bytes are
            // decoded with it.
            if (state_.destination == Destination::FontTable && fontOpen_) {
                font_.codePage = CharsetCodePage(parameter);
            }
        } else if (word == "fonttbl") {
            state_.destination = Destination::FontTable;
        } else if (word == "colortbl") {
            state_.destination = Destination::ColourTable;
            // -1 means that the entry has not named the component, which lets Byte tell an empty
            // entry from black.
            red_ = green_ = blue_ = -1;
        } else if (word == "red" || word == "green" || word == "blue") {
            if (state_.destination == Destination::ColourTable) {
                (word == "red"     ? red_
                 : word == "green" ? green_
                                   : blue_) = std::clamp(parameter, 0, 255);
            }
        } else if (IsSkippedDestination(word)) {
            state_.destination = Destination::Skip;
        }
    }

    // Returns 0 for a word that is no symbol; no listed one is U+0000, so the value is free for
    // this.
    static char32_t Symbol(std::string_view word) {
        static const std::map<std::string_view, char32_t> symbols = {
            {"tab", U'\t'},        {"line", 0x2028},    {"emdash", 0x2014},  {"endash", 0x2013},
            {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},  {"ldblquote", 0x201C},
            {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005},
        };
        const auto found = symbols.find(word);
        return found == symbols.end() ? 0 : found->second;
    }

    static bool IsSkippedDestination(std::string_view word) {
        static constexpr std::string_view skipped[] = {
            "pict",
            "object",
            "info",
            "stylesheet",
            "header",
            "headerl",
            "headerr",
            "headerf",
            "footer",
            "footerl",
            "footerr",
            "footerf",
            "footnote",
            "fldinst",
            "themedata",
            "colorschememapping",
            "latentstyles",
            "datastore",
            "xmlnstbl",
            "listtable",
            "listoverridetable",
            "rsidtbl",
            "generator",
            "nonshppict",
            "private",
            "revtbl",
            "pgdsctbl",
            "filetbl",
            "xe",
            "tc",
            "txe",
            "annotation",
            "atnid",
            "atnauthor",
            "userprops",
            "docvar",
            "template",
            "objdata",
            "objclass",
            "fldtype",
            "shpinst",
            "sp",
            "sn",
            "sv",
            "panose",
            "falt",
            "fontemb",
            "fontfile",
            "mmathPr",
            "wgrffmtfilter",
        };
        return std::find(std::begin(skipped), std::end(skipped), word) != std::end(skipped);
    }

    void SetCodePage(int codePage) {
        codePage_ = codePage;
        // Also drops a lead byte that still waits in a decoder.
        decoders_.clear();
    }

    // In body text the font's code page comes before the document's; a font still being read uses
    // its own \fcharset for its name. The reference holds until SetCodePage clears the map.
    CodePageDecoder& Decoder() {
        int codePage = codePage_;
        if (state_.destination == Destination::Text) {
            if (const auto font = fonts_.find(state_.character.font);
                font != fonts_.end() && font->second.codePage != 0) {
                codePage = font->second.codePage;
            }
        } else if (state_.destination == Destination::FontTable && font_.codePage != 0) {
            codePage = font_.codePage;
        }
        // One decoder is kept per code page, because a lead byte has to wait in it between two
        // calls.
        auto& decoder = decoders_[codePage];
        if (!decoder) {
            decoder = std::make_unique<CodePageDecoder>(codePage);
        }
        return *decoder;
    }

    // A byte of text written as itself.
    void Byte(unsigned char byte) {
        if (overflow_ > 0) {
            return;
        }
        // Fallback is dropped before the byte can act as a separator or reach a decoder.
        if (skip_ > 0) {
            --skip_;
            return;
        }
        if (state_.destination == Destination::ColourTable) {
            // In \colortbl;\red255\green0\blue0; the first semicolon adds an entry without a
            // colour at index 0, the second adds 0xFF0000 at index 1. A component left out counts
            // as 0 if another is given.
            if (byte == ';') {
                colours_.push_back(red_ < 0 && green_ < 0 && blue_ < 0
                                       ? std::nullopt
                                       : std::optional<std::uint32_t>(
                                             static_cast<std::uint32_t>(std::max(red_, 0)) << 16 |
                                             static_cast<std::uint32_t>(std::max(green_, 0)) << 8 |
                                             static_cast<std::uint32_t>(std::max(blue_, 0))));
                red_ = green_ = blue_ = -1;
            }
            return;
        }
        // A bare semicolon ends the name. Control hands \'3b to EncodedByte directly, so that one
        // stays part of it.
        if (state_.destination == Destination::FontTable && byte == ';') {
            FinishFont();
            return;
        }
        EncodedByte(byte);
    }

    // A byte of 8-bit text in the document's (or the font's) code page.
    void EncodedByte(unsigned char byte) {
        if (state_.destination == Destination::FontTable) {
            if (fontOpen_) {
                std::string text;
                Decoder().Feed(byte, text);
                AppendToFontName(text);
            }
            return;
        }
        if (state_.destination != Destination::Text || state_.character.hidden) {
            return;
        }
        std::string text;
        Decoder().Feed(byte, text);
        AppendText(text);
    }

    void Unicode(int value) {
        // Set before the early return below, because a high surrogate brings a fallback of its
        // own.
        skip_ = state_.unicodeSkip;
        char32_t c = static_cast<char32_t>(value < 0 ? value + 65536 : value);
        if (c >= 0xD800 && c <= 0xDBFF) {
            highSurrogate_ = c;
            return;
        }
        if (c >= 0xDC00 && c <= 0xDFFF && highSurrogate_ != 0) {
            c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00);
        }
        highSurrogate_ = 0;
        Character(c);
    }

    // Follows the same destination rules as EncodedByte, but takes a code point, so no code page
    // plays a part.
    void Character(char32_t c) {
        if (state_.destination == Destination::FontTable) {
            if (fontOpen_) {
                std::string text;
                AppendUtf8(c, text);
                AppendToFontName(text);
            }
            return;
        }
        if (state_.destination != Destination::Text || state_.character.hidden) {
            return;
        }
        std::string text;
        AppendUtf8(c, text);
        AppendText(text);
    }

    void AppendText(std::string text) {
        // A decoder waiting for its second byte gives no text, and this keeps that from starting
        // an empty run.
        if (text.empty()) {
            return;
        }
        // A line end given as a character (\'0d, \u10) breaks the line like \line.
        if (text == "\r" || text == "\n") {
            text = "\xE2\x80\xA8";
        }
        const RichFormat format = CurrentFormat();
        // The last run grows while the format stays equal, so control words that change nothing do
        // not split the text.
        if (paragraph_.runs.empty() || !(paragraph_.runs.back().format == format)) {
            paragraph_.runs.push_back({"", format});
        }
        paragraph_.runs.back().text += text;
    }

    RichFormat CurrentFormat() const {
        const CharacterState& ch = state_.character;
        RichFormat format;
        format.bold = ch.bold;
        format.italic = ch.italic;
        format.underline = ch.underline;
        format.strike = ch.strike;
        format.halfPoints = ch.halfPoints;
        if (const auto font = fonts_.find(ch.font); font != fonts_.end()) {
            format.font = font->second.name;
        }
        format.colour = Colour(ch.colour);
        format.highlight = Colour(ch.highlight);
        return format;
    }

    std::optional<std::uint32_t> Colour(int index) const {
        // Index 0 gives no colour whatever the table holds there, as do negative indexes and those
        // past its end.
        if (index <= 0 || static_cast<std::size_t>(index) >= colours_.size()) {
            return std::nullopt;
        }
        return colours_[static_cast<std::size_t>(index)];
    }

    void Paragraph() {
        // A \par inside a table or a skipped group must not end the body's paragraph.
        if (state_.destination != Destination::Text) {
            return;
        }
        EndParagraph();
    }

    // Takes the properties in force now, so a \qc written after the text but before its \par still
    // centres the paragraph.
    void EndParagraph() {
        const ParagraphState& pa = state_.paragraph;
        paragraph_.alignment = pa.alignment;
        paragraph_.leftIndent = pa.left;
        paragraph_.rightIndent = pa.right;
        paragraph_.firstIndent = pa.first;
        document_.paragraphs.push_back(std::move(paragraph_));
        // A moved-from paragraph has no dependable content, so a fresh one replaces it.
        paragraph_ = RichParagraph{};
    }

    // A font's name: printable characters only, and not without end.
    void AppendToFontName(const std::string& text) {
        const bool printable =
            std::none_of(text.begin(), text.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20; }) &&
            text != "\xE2\x80\xA8" && text != "\xEF\xBF\xBD";
        // The size is tested before appending: a name may end slightly above 256 bytes, but no
        // character is cut in half.
        if (font_.name.size() < 256 && printable) {
            font_.name += text;
        }
    }

    // Font entries may follow one another without braces or semicolons; one still open is stored
    // first.
    void StartFont(int index) {
        if (fontOpen_) {
            FinishFont();
        }
        fontOpen_ = true;
        fontIndex_ = index;
        font_ = Font{};
    }

    void FinishFont() {
        // The bound keeps fonts_ from growing with the input. Below it, an index given twice takes
        // the later entry.
        if (fontOpen_ && fonts_.size() < 4096) {
            fonts_[fontIndex_] = font_;
        }
        // Until the next \f, bytes in the table are ignored, and a brace after the semicolon does
        // not store the font again.
        fontOpen_ = false;
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static int Hex(char c) {
        if (IsDigit(c)) {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    std::string_view in_;
    std::size_t position_ = 0;
    GroupState state_;
    std::vector<GroupState> stack_;
    // Open groups beyond kMaxDepth; stack_ is not touched while this is above 0.
    int overflow_ = 0;
    int skip_ = 0; // characters still to skip after \uN
    // 0 while no high surrogate waits for its other half.
    char32_t highSurrogate_ = 0;

    int codePage_ = 1252;
    std::map<int, std::unique_ptr<CodePageDecoder>> decoders_;
    int defaultFont_ = -1;
    std::map<int, Font> fonts_;
    bool fontOpen_ = false;
    int fontIndex_ = 0;
    Font font_;
    std::vector<std::optional<std::uint32_t>> colours_;
    int red_ = -1, green_ = -1, blue_ = -1;

    RichDocument document_;
    RichParagraph paragraph_;
};

} // namespace

// Compares just the first five bytes, so a space or a byte order mark in front makes it false.
bool IsRtf(std::string_view bytes) {
    return bytes.starts_with("{\\rtf");
}

// Does not ask IsRtf first; input without braces or backslashes would come back as plain text.
RichDocument ReadRtf(std::string_view rtf) {
    return Reader(rtf).Read();
}

} // namespace quiltor
