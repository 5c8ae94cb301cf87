#pragma once

#include "picture/BmpHeader.h"
#include "picture/PixelBuffer.h"
#include "platform/ByteSource.h"

#include <cstdint>

namespace quiltor {

// The most pixels a bitmap may have: 256 Mi pixels, 1 GiB of colours, a width or height of 0
// counting as 1. A larger one is refused as a bitmap the system cannot create.
inline constexpr std::uint64_t kMaxBitmapPixels = std::uint64_t{1} << 28;

// Decodes a Windows bitmap file: the 12-byte and the 40-byte or longer information headers;
// 1, 4, 8, 16, 24 and 32 bits per pixel; uncompressed, RLE8, RLE4, and bit-field masks for 16
// and 32 bits; rows bottom-up or top-down. A file of zero bytes is an empty bitmap.
//
// What pixels show that the file does not set (those beyond the end of a short file, those an
// RLE stream skips or never reaches): black, or in a picture with a palette the palette's first
// colour, index 0. Palette indices beyond the colour table show black.
//
// Raises quiltor::Error with the loader's messages: "Bitmap image is not valid", "Stream read
// error", or "Win32 Error..." for a bitmap of more than maxPixels pixels or one whose memory
// cannot be had.
PixelBuffer DecodeBitmap(ByteSource& source, std::uint64_t maxPixels = kMaxBitmapPixels);

// The same for a bitmap whose headers were read and found valid already.
PixelBuffer DecodeBitmap(ByteSource& source, BmpHeader header, std::uint64_t maxPixels);

} // namespace quiltor
