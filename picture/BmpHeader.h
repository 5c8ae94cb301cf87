#pragma once

#include "picture/PixelBuffer.h"
#include "platform/ByteSource.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quiltor {

// The headers of a Windows bitmap file, read in one place.
//
// File header, 14 bytes:      0 "BM"   2 file size   6 reserved   10 offset of the pixel data
// Information header, at 14:  0 its size (12, 40, 64 or more)
//   12 bytes (OS/2 1.x):      4 width (16 bits)   6 height   8 planes   10 bits per pixel
//   40 bytes or more:         4 width (32 bits, signed)   8 height (negative: top row first)
//                             12 planes   14 bits per pixel   16 compression   20 image size
//                             24, 28 pixels per metre   32 colours used   36 colours important
//                             40, 44, 48 red, green and blue masks (headers of 52 bytes or more)
// Then, after the information header: three masks for bit fields with the 40-byte header, and
// the colour table, 3 bytes an entry after the 12-byte header and 4 after the others.
struct BmpHeader {
    enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };
    static constexpr std::uint32_t kFileHeaderSize = 14;
    static constexpr std::uint32_t kCoreHeaderSize = 12;
    static constexpr std::uint32_t kInfoHeaderSize = 40;
    static constexpr std::uint32_t kOs2HeaderSize = 64;

    std::uint32_t dataOffset = 0;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: rows are stored top row first
    unsigned planes = 0;
    unsigned bitCount = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t imageSize = 0;
    std::uint32_t coloursUsed = 0;
    std::array<std::uint32_t, 3> masks{}; // red, green, blue; only with kBitFields

    bool Core() const { return headerSize == kCoreHeaderSize; }
    int Width() const { return static_cast<int>(width); }
    int Height() const { return static_cast<int>(height < 0 ? -height : height); }
    bool TopDown() const { return height < 0; }
    // Bytes a stored row takes, padded to a multiple of four.
    std::uint64_t Stride() const {
        return (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
    }
};

// Where the parts of a bitmap file lie, worked out from its headers alone.
struct BmpLayout {
    std::uint64_t masksAt = 0; // the three masks after a 40-byte header; 0 where there are none
    std::uint64_t paletteAt = 0;
    std::uint64_t paletteEntries = 0; // the colour table's entries that pixels index
    unsigned entrySize = 4;           // bytes an entry: 3 after the 12-byte header
    std::uint64_t tablesEnd = 0;      // where a file must reach not to end within its tables
    std::uint64_t dataStart = 0;      // where the pixel data starts
    std::uint64_t imageSize = 0;      // the most pixel data read

    // The bytes of pixel data that a file of fileSize bytes holds, never more than imageSize.
    std::uint64_t Available(std::uint64_t fileSize) const {
        return dataStart >= fileSize ? 0 : std::min(imageSize, fileSize - dataStart);
    }
    // Where the last byte that is ever read lies, plus one.
    std::uint64_t End() const { return std::max(tablesEnd, dataStart + imageSize); }
};

BmpLayout LayoutOf(const BmpHeader& header);

// Refuses a bitmap of more than maxPixels pixels, an empty side counting as 1, as one the system
// cannot create ("Win32 Error" for lack of memory).
void CheckBmpPixels(const BmpHeader& header, std::uint64_t maxPixels);

// Reads the file and information headers. Raises "Stream read error" for a file that ends
// within them and "Bitmap image is not valid" for one that is not a bitmap.
BmpHeader ReadBmpHeader(ByteSource& source);

// Refuses, with "Bitmap image is not valid", what lies outside the formats read here.
void ValidateBmpHeader(const BmpHeader& header);

// Reads the masks that follow a 40-byte header into header, and the colour table into palette;
// returns the file's layout. Raises "Stream read error" for a file that ends within them.
BmpLayout ReadBmpTables(ByteSource& source, BmpHeader& header, PixelBuffer::Palette& palette);

} // namespace quiltor
