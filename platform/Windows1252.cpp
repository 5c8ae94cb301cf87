#include "platform/Windows1252.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace quiltor {

namespace {

// The characters windows-1252 puts at 0x80-0x9F; 0 marks the five codes it leaves undefined,
// which stand for the control characters of the same number (U+0081 and so on).
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int ToByte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || (c < 0xA0 && kHigh[c - 0x80] == 0)) {
        return static_cast<int>(c);
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c && c != 0) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// What NextCodePoint gives for a byte that does not start valid UTF-8.
constexpr char32_t kNotUtf8 = 0x110000;

// Decodes one code point starting at text[i]; advances i. Invalid or overlong sequences,
// surrogates and code points past U+10FFFF give kNotUtf8 for their first byte alone.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        ++i;
        return kNotUtf8;
    }
    if (i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return kNotUtf8;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kNotUtf8;
        }
        c = c << 6 | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kNotUtf8;
    }
    i += static_cast<std::size_t>(length);
    return c;
}

} // namespace

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Whether any byte of w equals b (the classic test for a zero byte, on w ^ b...b).
constexpr bool HasByte(std::uint64_t w, unsigned char b) {
    const std::uint64_t x = w ^ (kOnes * b);
    return ((x - kOnes) & ~x & kHighBits) != 0;
}

// The one loop behind both conversions: ASCII is copied in runs found eight bytes at a time;
// other characters become windows-1252 bytes or references, and with LineBreaks every CR LF,
// LF or lone CR becomes CR LF.
template <bool LineBreaks> void AppendText8(std::string_view utf8, std::string& out) {
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t plain = i;
        while (plain + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, utf8.data() + plain, 8);
            if ((word & kHighBits) != 0 ||
                (LineBreaks && (HasByte(word, '\n') || HasByte(word, '\r')))) {
                break;
            }
            plain += 8;
        }
        while (plain < n) {
            const auto c = static_cast<unsigned char>(utf8[plain]);
            if (c >= 0x80 || (LineBreaks && (c == '\n' || c == '\r'))) {
                break;
            }
            ++plain;
        }
        out.append(utf8.data() + i, plain - i);
        i = plain;
        if (i == n) {
            break;
        }
        if (LineBreaks && (utf8[i] == '\n' || utf8[i] == '\r')) {
            out.append("\r\n", 2);
            i += (utf8[i] == '\r' && i + 1 < n && utf8[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        const std::size_t at = i;
        const char32_t c = NextCodePoint(utf8, i);
        // A byte that is not UTF-8 is taken for the windows-1252 character it is, and so is
        // written as itself.
        const int mapped = c == kNotUtf8 ? static_cast<unsigned char>(utf8[at]) : ToByte(c);
        if (mapped >= 0) {
            out.push_back(static_cast<char>(mapped));
        } else {
            char digits[16];
            const auto end =
                std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(c)).ptr;
            out.append("&#").append(digits, end).push_back(';');
        }
    }
}

} // namespace

char32_t NextCharacter(std::string_view utf8, std::size_t& i) {
    const std::size_t at = i;
    const char32_t c = NextCodePoint(utf8, i);
    return c == kNotUtf8 ? FromWindows1252(static_cast<unsigned char>(utf8[at])) : c;
}

int Windows1252Byte(char32_t c) {
    return ToByte(c);
}

void AppendWindows1252(std::string_view utf8, std::string& out) {
    AppendText8<false>(utf8, out);
}

void AppendDocumentText(std::string_view utf8, std::string& out) {
    AppendText8<true>(utf8, out);
}

char32_t FromWindows1252(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0) {
        return byte;
    }
    const char32_t c = kHigh[byte - 0x80];
    return c == 0 ? byte : c;
}

void AppendUtf8(char32_t c, std::string& out) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = 0xFFFD;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (NextCodePoint(bytes, i) == kNotUtf8) {
            return false;
        }
    }
    return true;
}

} // namespace quiltor
