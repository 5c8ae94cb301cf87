#pragma once

#include "platform/Colour.h"

#include <array>
#include <cstring>
#include <string>

namespace quiltor::conversion {

// The six upper-case hexadecimal digits of an HTML colour, red then green then blue; bits 24-31
// are ignored. Red 255, green 128, blue 0 gives "FF8000".
std::string ColorToHex(Colour colour);

namespace detail {
// Two digits per byte value, looked up rather than computed: this runs once per table cell.
constexpr std::array<char, 512> MakeHexPairs() {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (int b = 0; b < 256; ++b) {
        pairs[2 * b] = digits[b >> 4];
        pairs[2 * b + 1] = digits[b & 15];
    }
    return pairs;
}
inline constexpr auto kHexPairs = MakeHexPairs();
} // namespace detail

// The same six digits written to out[0..5], for callers that build lines in place: three pairs
// looked up and stored, no loop.
inline void WriteColourHex(Colour colour, char* out) noexcept {
    const char* pairs = detail::kHexPairs.data();
    std::memcpy(out, pairs + 2 * (colour & 0xFFu), 2);
    std::memcpy(out + 2, pairs + 2 * (colour >> 8 & 0xFFu), 2);
    std::memcpy(out + 4, pairs + 2 * (colour >> 16 & 0xFFu), 2);
}

} // namespace quiltor::conversion
