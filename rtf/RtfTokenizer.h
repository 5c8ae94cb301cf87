#pragma once

#include <cstdint>
#include <string_view>

namespace quiltor {

// One piece of RTF: a group's braces, a control word with its parameter, a control symbol, a
// byte written as \'hh, binary data (\binN), or a stretch of plain text.
struct RtfToken {
    enum class Kind { GroupStart, GroupEnd, Word, Symbol, HexByte, Binary, Text };

    Kind kind = Kind::Text;
    std::string_view text; // Word: its name; Binary and Text: the bytes
    bool hasParameter = false;
    int parameter = 0;     // Word: clamped to the range of int
    char symbol = 0;       // Symbol: the character after the backslash
    std::uint8_t byte = 0; // HexByte
};

// Splits RTF into tokens. Line breaks in the text are dropped, as RTF wants; a control word's
// name is cut at 32 letters and its parameter read to 11 digits; a \' without two hex digits is
// dropped.
class RtfTokenizer {
public:
    explicit RtfTokenizer(std::string_view rtf) : in_(rtf) {}

    // The next token into token; false at the end of the input.
    bool Next(RtfToken& token);

private:
    void ReadControl(RtfToken& token);
    void ReadWord(RtfToken& token);
    void ReadText(RtfToken& token);
    void SkipBinary(RtfToken& token);

    std::string_view in_;
    std::size_t position_ = 0;
};

} // namespace quiltor
