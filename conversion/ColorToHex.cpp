#include "conversion/ColorToHex.h"

#include <array>

namespace quiltor::conversion {

namespace {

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
constexpr auto kHexPairs = MakeHexPairs();

void WriteByte(unsigned byte, char* out) noexcept {
    out[0] = kHexPairs[2 * byte];
    out[1] = kHexPairs[2 * byte + 1];
}

} // namespace

void WriteColorHex(Colour colour, char* out) noexcept {
    WriteByte(colour & 0xFFu, out);
    WriteByte((colour >> 8) & 0xFFu, out + 2);
    WriteByte((colour >> 16) & 0xFFu, out + 4);
}

std::string ColorToHex(Colour colour) {
    std::string hex(6, '0');
    WriteColorHex(colour, hex.data());
    return hex;
}

} // namespace quiltor::conversion
