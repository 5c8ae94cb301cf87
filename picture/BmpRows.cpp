/*
 * Converts stored bitmap rows to colours that hold red in the low byte, green in the second and
 * blue in the third. MakeBmpRowFormat picks one converter from the header's bit count and
 * compression, and the caller then hands it rows one at a time. Work that depends only on the
 * picture, such as the 16-bit table, is done in the constructors. Converting a row changes nothing
 * in the converter, so rows may come in any order.
 */
#include "picture/BmpRows.h"

#include "platform/LittleEndian.h"

#include <bit>
#include <cstring>

namespace quiltor {

namespace {

constexpr std::array<std::uint32_t, 3> kStandard16 = {0x7C00, 0x3E0, 0x1F};
constexpr std::array<std::uint32_t, 3> kStandard32 = {0xFF0000, 0xFF00, 0xFF};

// One channel of a bit-field pixel, widened to 8 bits as round(v * 255 / max).
class Channel {
public:
    // A zero mask must not reach countr_zero, which gives 32 for it, and a shift by 32 is
    // undefined. The channel then has max_ 0 and reads as 0 for every pixel.
    explicit Channel(std::uint32_t mask)
        : shift_(mask == 0 ? 0 : std::countr_zero(mask)), max_(mask >> shift_) {}

    std::uint32_t operator()(std::uint32_t pixel) const {
        if (max_ == 0) {
            return 0;
        }
        const std::uint64_t v = (pixel >> shift_) & max_;
        if (max_ == 255) {
            return static_cast<std::uint32_t>(v);
        }
        // Adding max_ before dividing by twice max_ rounds to nearest: for a 5-bit channel, v = 16
        // gives (8160 + 31) / 62 = 132. The arithmetic is 64-bit because a wide mask times 510
        // would overflow 32 bits.
        return static_cast<std::uint32_t>((v * 510 + max_) / (2 * std::uint64_t{max_}));
    }

private:
    int shift_;
    std::uint32_t max_;
};

// A pixel of bit fields as a colour.
class Masks {
public:
    explicit Masks(const std::array<std::uint32_t, 3>& masks)
        : red_(masks[0]), green_(masks[1]), blue_(masks[2]) {}
    Colour operator()(std::uint32_t pixel) const {
        return red_(pixel) | green_(pixel) << 8 | blue_(pixel) << 16;
    }

private:
    Channel red_, green_, blue_;
};

// Blue, green, red as stored, to a colour.
Colour FromBgr(const std::byte* p) {
    return std::to_integer<Colour>(p[2]) | std::to_integer<Colour>(p[1]) << 8 |
           std::to_integer<Colour>(p[0]) << 16;
}

// The same from four bytes, the fourth ignored: one load and a byte swap.
Colour FromBgrx(const std::byte* p) {
    // Stored bytes 10 20 30 FF (hex) load as FF302010 and swap to 102030FF; the shift drops the
    // unused byte and leaves 102030, blue on top.
    return __builtin_bswap32(le::U32(p)) >> 8;
}

} // namespace

void IndexedRows::ToIndices(const std::byte* row, int count, std::uint8_t* out) const {
    if (bitCount_ == 8) {
        std::memcpy(out, row, static_cast<std::size_t>(count));
        return;
    }
    const unsigned perByte = 8 / bitCount_;
    const unsigned mask = (1u << bitCount_) - 1;
    for (int x = 0; x < count; ++x) {
        const unsigned byte = std::to_integer<unsigned>(row[x / perByte]);
        // The leftmost pixel sits in a byte's highest bits. At 1 bit per pixel, x = 10 is in byte
        // 1 with shift 8 - (1 + 2) = 5.
        const unsigned shift = 8 - bitCount_ * (1 + static_cast<unsigned>(x) % perByte);
        out[x] = static_cast<std::uint8_t>((byte >> shift) & mask);
    }
}

void IndexedRows::ToColours(const std::byte* row, int count, Colour* out) const {
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(count));
    ToIndices(row, count, indices.data());
    for (int x = 0; x < count; ++x) {
        // A one-byte index cannot pass the end of the palette's 256 entries, so it needs no check.
        out[x] = palette_[indices[static_cast<std::size_t>(x)]];
    }
}

Fields16Rows::Fields16Rows(const std::array<std::uint32_t, 3>& masks) : colours_(65536) {
    const Masks colour(masks);
    // The counter is wider than 16 bits so that it can reach 65536 and end the loop.
    for (std::uint32_t pixel = 0; pixel < colours_.size(); ++pixel) {
        colours_[pixel] = colour(pixel);
    }
}

void Fields16Rows::ToColours(const std::byte* row, int count, Colour* out) const {
    for (int x = 0; x < count; ++x) {
        out[x] = colours_[le::U16(row + 2 * x)];
    }
}

void Rgb24Rows::ToColours(const std::byte* row, int count, Colour* out) const {
    // Four bytes read at a time, the fourth belonging to the next pixel; the last pixel is read
    // alone, since its fourth byte may lie beyond the row.
    for (int x = 0; x < count - 1; ++x) {
        out[x] = FromBgrx(row + 3 * x);
    }
    if (count > 0) {
        out[count - 1] = FromBgr(row + 3 * (count - 1));
    }
}

Fields32Rows::Fields32Rows(const std::array<std::uint32_t, 3>& masks)
    : masks_(masks), standard_(masks == kStandard32) {}

void Fields32Rows::ToColours(const std::byte* row, int count, Colour* out) const {
    if (standard_) {
        for (int x = 0; x < count; ++x) {
            out[x] = FromBgrx(row + 4 * x);
        }
        return;
    }
    const Masks colour(masks_);
    for (int x = 0; x < count; ++x) {
        out[x] = colour(le::U32(row + 4 * x));
    }
}

std::unique_ptr<BmpRowFormat> MakeBmpRowFormat(const BmpHeader& header,
                                               const PixelBuffer::Palette& palette) {
    // The header's masks count only under bit-field compression; otherwise the standard layouts
    // apply.
    const bool fields = header.compression == BmpHeader::kBitFields;
    switch (header.bitCount) {
    case 16:
        return std::make_unique<Fields16Rows>(fields ? header.masks : kStandard16);
    case 24:
        return std::make_unique<Rgb24Rows>();
    case 32:
        return std::make_unique<Fields32Rows>(fields ? header.masks : kStandard32);
    default:
        return std::make_unique<IndexedRows>(header.bitCount, palette);
    }
}

} // namespace quiltor
