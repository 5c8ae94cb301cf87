/*
 * Cuts RTF bytes into tokens, with position_ marking the next unread byte. Next decides by one
 * byte: a brace is a token by itself, a backslash leads to ReadControl, a bare line break is
 * dropped, and the rest goes to ReadText.
 */
#include "rtf/RtfTokenizer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quiltor {

namespace {

constexpr std::size_t kLongestWord = 32;
constexpr std::size_t kLongestParameter = 11;

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
int HexDigit(char c) {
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
bool IsSpecial(char c) {
    return c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n';
}

} // namespace

bool RtfTokenizer::Next(RtfToken& token) {
    while (position_ < in_.size()) {
        const char c = in_[position_];
        if (c == '\r' || c == '\n') {
            ++position_;
            continue;
        }
        // Clears what the last token left, such as hasParameter, which ReadWord only ever sets to
        // true.
        token = RtfToken{};
        if (c == '{' || c == '}') {
            ++position_;
            token.kind = c == '{' ? RtfToken::Kind::GroupStart : RtfToken::Kind::GroupEnd;
            return true;
        }
        if (c == '\\') {
            ++position_;
            // ReadControl reads a byte at once, so a backslash that ends the input yields no
            // token.
            if (position_ >= in_.size()) {
                return false;
            }
            ReadControl(token);
            return true;
        }
        ReadText(token);
        return true;
    }
    return false;
}

void RtfTokenizer::ReadControl(RtfToken& token) {
    const char c = in_[position_];
    if (IsLetter(c)) {
        ReadWord(token);
        return;
    }
    ++position_;
    if (c != '\'') {
        token.kind = RtfToken::Kind::Symbol;
        token.symbol = c;
        return;
    }
    // \'e9 gives 14 * 16 + 9 = 233. After \'g1 position_ stays on the g, and "g1" follows as text.
    const int high = position_ < in_.size() ? HexDigit(in_[position_]) : -1;
    const int low = position_ + 1 < in_.size() ? HexDigit(in_[position_ + 1]) : -1;
    if (high < 0 || low < 0) {
        // Not a byte after all: nothing, as if the \' were not there.
        token.kind = RtfToken::Kind::Text;
        return;
    }
    position_ += 2;
    token.kind = RtfToken::Kind::HexByte;
    token.byte = static_cast<std::uint8_t>(high * 16 + low);
}

void RtfTokenizer::ReadWord(RtfToken& token) {
    const std::size_t start = position_;
    // Letters past the 32nd are left in place and come out as text.
    while (position_ < in_.size() && IsLetter(in_[position_]) && position_ - start < kLongestWord) {
        ++position_;
    }
    token.kind = RtfToken::Kind::Word;
    token.text = in_.substr(start, position_ - start);
    const std::size_t numberStart = position_;
    const bool negative = position_ < in_.size() && in_[position_] == '-';
    if (negative) {
        ++position_;
    }
    long long value = 0;
    while (position_ < in_.size() && IsDigit(in_[position_])) {
        // Digits beyond the limit are still consumed, or they would show up as text. A minus sign
        // takes one of the eleven places, and eleven digits cannot overflow a long long.
        if (position_ - numberStart < kLongestParameter) {
            value = value * 10 + (in_[position_] - '0');
        }
        ++position_;
        token.hasParameter = true;
    }
    if (!token.hasParameter) {
        position_ = numberStart; // a lone "-" is text
    }
    // A parameter is a 32-bit number; a longer one is cut to the largest there is.
    constexpr long long kLargest = std::numeric_limits<std::int32_t>::max();
    // The lower end is -2147483647, so a setter can negate the value without overflow.
    token.parameter =
        static_cast<int>(std::clamp<long long>(negative ? -value : value, -kLargest, kLargest));
    // One blank ends the word and is part of it.
    if (position_ < in_.size() && in_[position_] == ' ') {
        ++position_;
    }
    // This has to follow the blank, which is not part of the data: \bin3 abc skips exactly "abc".
    if (token.text == "bin") {
        SkipBinary(token);
    }
}

void RtfTokenizer::SkipBinary(RtfToken& token) {
    const std::size_t length =
        token.hasParameter && token.parameter > 0 ? static_cast<std::size_t>(token.parameter) : 0;
    // A length beyond the input is cut to what is left. Braces and backslashes inside the data are
    // not read as RTF.
    const std::size_t end = std::min(in_.size(), position_ + length);
    token.kind = RtfToken::Kind::Binary;
    token.text = in_.substr(position_, end - position_);
    position_ = end;
}

// Next calls this on a byte that is not special, so at least one byte is taken and reading moves
// on.
void RtfTokenizer::ReadText(RtfToken& token) {
    const std::size_t start = position_;
    while (position_ < in_.size() && !IsSpecial(in_[position_])) {
        ++position_;
    }
    token.kind = RtfToken::Kind::Text;
    token.text = in_.substr(start, position_ - start);
}

} // namespace quiltor
