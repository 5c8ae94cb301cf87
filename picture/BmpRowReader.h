#pragma once

#include "picture/BmpHeader.h"
#include "picture/BmpRows.h"
#include "platform/ByteSource.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quiltor {

// The rows of an uncompressed 24- or 32-bit bitmap read straight from its file a block at a
// time, top row first, instead of decoding the whole picture into memory: the same colours
// DecodeBitmap gives, under the same rules for the image size and for a file that ends early.
class BmpRowReader {
public:
    // The block of stored rows read at a time, about.
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    // Whether a bitmap's rows can be read this way; the others go through DecodeBitmap.
    static bool CanRead(const BmpHeader& header);

    // Reads the headers and the tables; raises as DecodeBitmap does for them and for a picture
    // of more than maxPixels pixels. header must be one CanRead takes.
    BmpRowReader(ByteSource& source, BmpHeader header, std::uint64_t maxPixels);

    int Width() const { return header_.Width(); }
    int Height() const { return header_.Height(); }

    // The colours of row y, 0 being the top row, from column firstColumn on, as many as out
    // holds. Raises "Stream read error" when the file cannot be read.
    void ReadRow(int y, int firstColumn, std::span<Colour> out);

private:
    void LoadBlockWith(std::int64_t storedRow);

    ByteSource& source_;
    BmpHeader header_;
    PixelBuffer::Palette palette_{};
    std::unique_ptr<BmpRowFormat> format_;
    std::uint64_t stride_ = 0;
    std::uint64_t dataStart_ = 0;
    std::uint64_t available_ = 0; // bytes of pixel data the file holds and the header allows
    std::int64_t rowsPerBlock_ = 1;
    std::int64_t blockFirst_ = -1; // the first stored row in the block
    std::int64_t blockRows_ = 0;
    std::vector<std::byte> block_;
};

// Opens a bitmap for its rows: BmpRowReader where it can, the whole picture decoded otherwise.
// Holds on to source.
class BitmapRows {
public:
    BitmapRows(ByteSource& source, std::uint64_t maxPixels);
    int Width() const;
    int Height() const;
    void ReadRow(int y, int firstColumn, std::span<Colour> out);
    void ReadRow(int y, std::span<Colour> out) { ReadRow(y, 0, out); }

private:
    std::unique_ptr<BmpRowReader> reader_;
    PixelBuffer pixels_;
};

} // namespace quiltor
