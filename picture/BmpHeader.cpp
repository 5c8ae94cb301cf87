#include "picture/BmpHeader.h"

#include "platform/Error.h"
#include "platform/LittleEndian.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace quiltor {

namespace {

// The red, green and blue masks that follow a 40-byte header for bit fields.
constexpr std::uint64_t kMasksSize = 12;

// The window says "Bitmap image is not valid" alone; the converter adds why.
[[noreturn]] void NotValid(std::string why) {
    throw Error::Because(std::string(messages::kBitmapNotValid), std::move(why));
}
[[noreturn]] void ReadError() {
    throw Error(std::string(messages::kStreamRead));
}

// Reads exactly out.size() bytes at offset, or raises "Stream read error".
void ReadExact(ByteSource& source, std::uint64_t offset, std::span<std::byte> out) {
    if (source.ReadAt(offset, out) != out.size()) {
        ReadError();
    }
}

void ReadCoreHeader(ByteSource& source, BmpHeader& header) {
    std::array<std::byte, BmpHeader::kCoreHeaderSize> info{};
    ReadExact(source, BmpHeader::kFileHeaderSize, info);
    header.width = le::U16(&info[4]);
    header.height = le::U16(&info[6]);
    header.planes = le::U16(&info[8]);
    header.bitCount = le::U16(&info[10]);
}

void ReadInfoHeader(ByteSource& source, BmpHeader& header) {
    // The whole header must be in the file even though only its first 52 bytes matter here.
    if (source.Size() < std::uint64_t{BmpHeader::kFileHeaderSize} + header.headerSize) {
        ReadError();
    }
    std::array<std::byte, 52> info{};
    ReadExact(source, BmpHeader::kFileHeaderSize,
              std::span(info).first(std::min<std::size_t>(info.size(), header.headerSize)));
    header.width = le::I32(&info[4]);
    header.height = le::I32(&info[8]);
    header.planes = le::U16(&info[12]);
    header.bitCount = le::U16(&info[14]);
    header.compression = le::U32(&info[16]);
    header.imageSize = le::U32(&info[20]);
    header.coloursUsed = le::U32(&info[32]);
    if (header.headerSize >= 52) {
        header.masks = {le::U32(&info[40]), le::U32(&info[44]), le::U32(&info[48])};
    }
}

bool IsDepthRead(unsigned bitCount) {
    // Not 0 (JPEG or PNG inside), 2, 64 or anything stranger.
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

bool IsCompressionRead(const BmpHeader& header) {
    switch (header.compression) {
    case BmpHeader::kRgb:
        return true;
    case BmpHeader::kRle8:
        return header.bitCount == 8 && header.height >= 0;
    case BmpHeader::kRle4:
        return header.bitCount == 4 && header.height >= 0;
    case BmpHeader::kBitFields:
        // In the 64-byte OS/2 header, 3 means Huffman coding (and 4 RLE24): not read here.
        return header.headerSize != BmpHeader::kOs2HeaderSize &&
               (header.bitCount == 16 || header.bitCount == 32);
    default:
        return false;
    }
}

std::string CompressionNotRead(const BmpHeader& header) {
    static constexpr const char* kNames[] = {
        "none", "RLE8", "RLE4", "bit fields", "JPEG", "PNG", "alpha bit fields"};
    const std::string name = header.compression < std::size(kNames)
                                 ? kNames[header.compression]
                                 : std::to_string(header.compression);
    if (header.headerSize == BmpHeader::kOs2HeaderSize &&
        (header.compression == BmpHeader::kBitFields || header.compression == 4)) {
        // The OS/2 header's own meanings of 3 and 4.
        return header.compression == 4 ? "compression RLE24 is not read"
                                       : "Huffman coding is not read";
    }
    if ((header.compression == BmpHeader::kRle8 || header.compression == BmpHeader::kRle4) &&
        header.height < 0) {
        return name + " with rows top-down is not read";
    }
    if (header.compression <= BmpHeader::kBitFields) {
        return "compression " + name + " with " + std::to_string(header.bitCount) +
               " bits per pixel is not read";
    }
    return "compression " + name + " is not read";
}

} // namespace

BmpHeader ReadBmpHeader(ByteSource& source) {
    std::array<std::byte, BmpHeader::kFileHeaderSize + 4> start{};
    if (source.ReadAt(0, start) < BmpHeader::kFileHeaderSize) {
        ReadError();
    }
    if (start[0] != std::byte{'B'} || start[1] != std::byte{'M'}) {
        NotValid("it does not start with BM");
    }
    // The size after the header field, if the file ends there, is an information header the
    // file ends within.
    ReadExact(source, BmpHeader::kFileHeaderSize,
              std::span(start).subspan(BmpHeader::kFileHeaderSize));
    BmpHeader header;
    header.dataOffset = le::U32(&start[10]);
    header.headerSize = le::U32(&start[14]);
    if (header.Core()) {
        ReadCoreHeader(source, header);
    } else if (header.headerSize < BmpHeader::kInfoHeaderSize) {
        throw Error::Because(std::string(messages::kBitmapNotValid),
                             "a header of " + std::to_string(header.headerSize) +
                                 " bytes is not read");
    } else {
        ReadInfoHeader(source, header);
    }
    return header;
}

void ValidateBmpHeader(const BmpHeader& header) {
    // Where the reader knows what it does not read, it says so; the converter adds the reason to
    // the message as it adds the system's.
    if (!IsDepthRead(header.bitCount)) {
        throw Error::Because(std::string(messages::kBitmapNotValid),
                             header.bitCount == 0 ? "a JPEG or PNG inside a bitmap is not read"
                                                  : std::to_string(header.bitCount) +
                                                        " bits per pixel are not read");
    }
    if (!IsCompressionRead(header)) {
        throw Error::Because(std::string(messages::kBitmapNotValid), CompressionNotRead(header));
    }
    if (header.planes != 1) {
        NotValid("its colour planes are " + std::to_string(header.planes) + ", not 1");
    }
    if (header.width < 0) {
        NotValid("its width is below 0");
    }
    if (header.height == INT32_MIN) {
        NotValid("its height is out of range");
    }
}

BmpLayout LayoutOf(const BmpHeader& header) {
    BmpLayout layout;
    std::uint64_t position = BmpHeader::kFileHeaderSize + std::uint64_t{header.headerSize};
    if (header.compression == BmpHeader::kBitFields &&
        header.headerSize == BmpHeader::kInfoHeaderSize) {
        layout.masksAt = position;
        position += kMasksSize;
    }
    layout.paletteAt = position;
    layout.entrySize = header.Core() ? 3 : 4;
    if (header.bitCount <= 8) {
        const std::uint64_t most = std::uint64_t{1} << header.bitCount;
        std::uint64_t count =
            header.coloursUsed == 0 ? most : std::min<std::uint64_t>(header.coloursUsed, most);
        // The old header has no count: a table shorter than the depth allows shows in the
        // pixel data starting before the full table would end.
        if (header.Core() && header.dataOffset >= position) {
            count =
                std::min<std::uint64_t>(count, (header.dataOffset - position) / layout.entrySize);
        }
        layout.paletteEntries = count;
        position += count * layout.entrySize;
        layout.tablesEnd = position;
    } else if (header.coloursUsed != 0 && !header.Core()) {
        // Deeper pixels do not index the table a file may still carry; only a file that ends
        // within it is refused, as one that ends within any table is.
        layout.tablesEnd = position + std::uint64_t{header.coloursUsed} * 4;
    } else {
        layout.tablesEnd = position;
    }
    // Pixel data where the file header says, unless that points back into the headers.
    layout.dataStart = std::max<std::uint64_t>(header.dataOffset, position);
    // Never more than the header's image size, worked out when the header leaves it 0.
    layout.imageSize = header.imageSize != 0
                           ? header.imageSize
                           : header.Stride() * static_cast<std::uint64_t>(header.Height());
    return layout;
}

void CheckBmpPixels(const BmpHeader& header, std::uint64_t maxPixels) {
    const std::uint64_t pixels =
        std::max<std::uint64_t>(header.width, 1) * std::max<std::uint64_t>(header.Height(), 1);
    if (pixels > maxPixels || header.width > INT_MAX) {
        throw Error::ToldInFull(
            messages::SystemError(ENOMEM, std::strerror(ENOMEM)),
            messages::PictureTooLarge("Bitmap", static_cast<std::uint64_t>(header.width),
                                      static_cast<std::uint64_t>(header.Height()), maxPixels));
    }
}

BmpLayout ReadBmpTables(ByteSource& source, BmpHeader& header, PixelBuffer::Palette& palette) {
    const BmpLayout layout = LayoutOf(header);
    if (layout.masksAt != 0) {
        std::array<std::byte, kMasksSize> masks{};
        ReadExact(source, layout.masksAt, masks);
        header.masks = {le::U32(&masks[0]), le::U32(&masks[4]), le::U32(&masks[8])};
    }
    std::vector<std::byte> table(
        static_cast<std::size_t>(layout.paletteEntries * layout.entrySize));
    if (!table.empty()) {
        ReadExact(source, layout.paletteAt, table);
    }
    for (std::size_t i = 0; i < layout.paletteEntries; ++i) {
        const std::byte* entry = &table[i * layout.entrySize];
        palette[i] = std::to_integer<Colour>(entry[2]) | std::to_integer<Colour>(entry[1]) << 8 |
                     std::to_integer<Colour>(entry[0]) << 16;
    }
    if (source.Size() < layout.tablesEnd) {
        ReadError();
    }
    return layout;
}

} // namespace quiltor
