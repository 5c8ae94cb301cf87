#pragma once

#include <cstdint>

namespace quiltor {

// One pixel's colour: red in bits 0-7, green in 8-15, blue in 16-23. Bits 24-31 are zero for
// every pixel of a bitmap. Two colours are equal when the whole values are equal.
using Colour = std::uint32_t;

} // namespace quiltor
