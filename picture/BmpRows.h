#pragma once

#include "picture/BmpHeader.h"
#include "picture/PixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quiltor {

// Turns one row of a bitmap's pixel data, as the file stores it, into colours: one converter per
// pixel format, chosen once per picture. They stand on their own: a row of file bytes in, a row
// of colours out.
class BmpRowFormat {
public:
    virtual ~BmpRowFormat() = default;
    // The colours of the first count pixels of row, which holds at least that many.
    virtual void ToColours(const std::byte* row, int count, Colour* out) const = 0;
    // The first count pixels of row into row y of pixels, as the buffer keeps them: colours,
    // or the palette's indices for a format that has them.
    virtual void Store(const std::byte* row, int count, PixelBuffer& pixels, int y) const {
        ToColours(row, count, pixels.ColourRow(y));
    }
};

// 1, 4 and 8 bits per pixel, each pixel an index into the colour table.
class IndexedRows final : public BmpRowFormat {
public:
    IndexedRows(unsigned bitCount, const PixelBuffer::Palette& palette)
        : bitCount_(bitCount), palette_(palette) {}
    void ToIndices(const std::byte* row, int count, std::uint8_t* out) const;
    void ToColours(const std::byte* row, int count, Colour* out) const override;
    void Store(const std::byte* row, int count, PixelBuffer& pixels, int y) const override {
        ToIndices(row, count, pixels.IndexRow(y));
    }

private:
    unsigned bitCount_;
    const PixelBuffer::Palette& palette_;
};

// 16 bits per pixel: 5 bits a channel, or the channels the masks give.
class Fields16Rows final : public BmpRowFormat {
public:
    explicit Fields16Rows(const std::array<std::uint32_t, 3>& masks);
    void ToColours(const std::byte* row, int count, Colour* out) const override;

private:
    std::vector<Colour> colours_; // of every 16-bit value
};

// 24 bits per pixel: blue, green, red.
class Rgb24Rows final : public BmpRowFormat {
public:
    void ToColours(const std::byte* row, int count, Colour* out) const override;
};

// 32 bits per pixel: blue, green, red and one unused byte, or the channels the masks give.
class Fields32Rows final : public BmpRowFormat {
public:
    explicit Fields32Rows(const std::array<std::uint32_t, 3>& masks);
    void ToColours(const std::byte* row, int count, Colour* out) const override;

private:
    std::array<std::uint32_t, 3> masks_;
    bool standard_;
};

// The converter for an uncompressed or bit-field picture's rows; palette must outlive it.
std::unique_ptr<BmpRowFormat> MakeBmpRowFormat(const BmpHeader& header,
                                               const PixelBuffer::Palette& palette);

} // namespace quiltor
