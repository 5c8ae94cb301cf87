#pragma once

#include "platform/Colour.h"

#include <string>

namespace quiltor::conversion {

// The six upper-case hexadecimal digits of an HTML colour, red then green then blue; bits 24-31
// are ignored. Red 255, green 128, blue 0 gives "FF8000".
std::string ColorToHex(Colour colour);

// The same six digits written to out[0..5], for callers that build lines in place.
void WriteColorHex(Colour colour, char* out) noexcept;

} // namespace quiltor::conversion
