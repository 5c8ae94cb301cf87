/*
 * Runs ColorToHex over a table of colours and compares each result with its expected six-digit
 * text.
 */
#include "conversion/ColorToHex.h"

#include <gtest/gtest.h>

namespace quiltor::conversion {
namespace {

TEST(ColorToHex, RedGreenBlueAsTwoUpperCaseDigitsEach) {
    // Red is the lowest byte, so the text reverses the literal's bytes: 0x0AB005 has red 05, green
    // B0 and blue 0A, giving 05B00A.
    const std::pair<Colour, std::string> cases[] = {
        {0x0AB005, "05B00A"},   {0x000000, "000000"}, {0x0080FF, "FF8000"}, {0xFFFFFF, "FFFFFF"},
        {0x0000FF, "FF0000"},   {0x00FF00, "00FF00"}, {0xFF0000, "0000FF"}, {0x0A0B0C, "0C0B0A"},
        {0xFF0080FF, "FF8000"}, // bits 24-31 are not part of the colour's text
    };
    for (const auto& [colour, hex] : cases) {
        SCOPED_TRACE(hex);
        EXPECT_EQ(ColorToHex(colour), hex);
    }
}

} // namespace
} // namespace quiltor::conversion
