#include "platform/BitmapDecoder.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/mman.h>
#include <vector>

namespace quiltor {

namespace {

[[noreturn]] void NotValid() {
    throw Error(std::string(messages::kBitmapNotValid));
}
[[noreturn]] void ReadError() {
    throw Error(std::string(messages::kStreamRead));
}
[[noreturn]] void CannotCreate(int code) {
    throw Error(messages::SystemError(code, std::strerror(code)));
}

std::uint16_t U16(const std::byte* p) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(p[0]) |
                                      std::to_integer<unsigned>(p[1]) << 8);
}
std::uint32_t U32(const std::byte* p) {
    return static_cast<std::uint32_t>(U16(p)) | static_cast<std::uint32_t>(U16(p + 2)) << 16;
}
std::int32_t I32(const std::byte* p) {
    return static_cast<std::int32_t>(U32(p));
}

// Reads exactly out.size() bytes at offset, or raises "Stream read error".
void ReadExact(ByteSource& source, std::uint64_t offset, std::span<std::byte> out) {
    if (source.ReadAt(offset, out) != out.size()) {
        ReadError();
    }
}

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kOs2HeaderSize = 64;

struct Header {
    std::uint32_t dataOffset = 0;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: rows are stored top row first
    unsigned planes = 0;
    unsigned bitCount = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t imageSize = 0;
    std::uint32_t colorsUsed = 0;
    std::array<std::uint32_t, 3> masks{}; // red, green, blue; only with kBitFields
};

Header ReadHeader(ByteSource& source) {
    std::array<std::byte, kFileHeaderSize + 4> start{};
    if (source.ReadAt(0, start) < kFileHeaderSize) {
        ReadError();
    }
    if (start[0] != std::byte{'B'} || start[1] != std::byte{'M'}) {
        NotValid();
    }
    // The size after the header field, if the file ends there, is an information header the
    // file ends within.
    ReadExact(source, kFileHeaderSize, std::span(start).subspan(kFileHeaderSize));

    Header header;
    header.dataOffset = U32(&start[10]);
    header.headerSize = U32(&start[14]);
    const std::uint64_t infoStart = kFileHeaderSize;

    if (header.headerSize == kCoreHeaderSize) {
        std::array<std::byte, kCoreHeaderSize> info{};
        ReadExact(source, infoStart, info);
        header.width = U16(&info[4]);
        header.height = U16(&info[6]);
        header.planes = U16(&info[8]);
        header.bitCount = U16(&info[10]);
        return header;
    }
    if (header.headerSize < kInfoHeaderSize) {
        NotValid();
    }
    // The whole header must be in the file even though only its first 52 bytes matter here.
    if (source.Size() < infoStart + header.headerSize) {
        ReadError();
    }
    std::array<std::byte, 52> info{};
    ReadExact(source, infoStart,
              std::span(info).first(std::min<std::size_t>(52, header.headerSize)));
    header.width = I32(&info[4]);
    header.height = I32(&info[8]);
    header.planes = U16(&info[12]);
    header.bitCount = U16(&info[14]);
    header.compression = U32(&info[16]);
    header.imageSize = U32(&info[20]);
    header.colorsUsed = U32(&info[32]);
    if (header.headerSize >= 52) {
        header.masks = {U32(&info[40]), U32(&info[44]), U32(&info[48])};
    }
    return header;
}

// Refuses what lies outside the formats read here.
void Validate(const Header& header) {
    if (header.planes != 1) {
        NotValid();
    }
    switch (header.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default: // 0 (JPEG or PNG inside), 2, 64 and anything stranger
        NotValid();
    }
    // In the 64-byte OS/2 header, 3 means Huffman coding and 4 RLE24; neither is read here.
    const bool os2 = header.headerSize == kOs2HeaderSize;
    switch (header.compression) {
    case kRgb:
        break;
    case kRle8:
        if (header.bitCount != 8 || header.height < 0) {
            NotValid();
        }
        break;
    case kRle4:
        if (header.bitCount != 4 || header.height < 0) {
            NotValid();
        }
        break;
    case kBitFields:
        if (os2 || (header.bitCount != 16 && header.bitCount != 32)) {
            NotValid();
        }
        break;
    default:
        NotValid();
    }
    if (header.width < 0 || header.height == INT32_MIN) {
        NotValid();
    }
}

// One channel of a bit-field pixel, widened to 8 bits as round(v * 255 / max).
struct Channel {
    explicit Channel(std::uint32_t mask)
        : shift(mask == 0 ? 0 : std::countr_zero(mask)), max(mask >> shift) {}

    std::uint32_t operator()(std::uint32_t pixel) const {
        if (max == 0) {
            return 0;
        }
        const std::uint64_t v = (pixel >> shift) & max;
        if (max == 255) {
            return static_cast<std::uint32_t>(v);
        }
        return static_cast<std::uint32_t>((v * 510 + max) / (2 * std::uint64_t{max}));
    }

    int shift;
    std::uint32_t max;
};

class Masks {
public:
    explicit Masks(const std::array<std::uint32_t, 3>& masks)
        : red_(masks[0]), green_(masks[1]), blue_(masks[2]),
          standard32_(masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF}) {}

    Colour operator()(std::uint32_t pixel) const {
        return red_(pixel) | green_(pixel) << 8 | blue_(pixel) << 16;
    }
    bool Standard32() const { return standard32_; }

private:
    Channel red_, green_, blue_;
    bool standard32_;
};

class Decoder {
public:
    Decoder(ByteSource& source, const Header& header, std::uint64_t maxPixels)
        : source_(source), header_(header) {
        // An empty row or column counts as one: a bitmap 0 pixels wide and a billion high is as
        // absurd as one a billion pixels in size, and its rows would still cost time.
        const std::uint64_t pixels =
            std::max<std::uint64_t>(header.width, 1) * std::max<std::uint64_t>(Height(), 1);
        if (pixels > maxPixels || header.width > INT_MAX) {
            CannotCreate(ENOMEM);
        }
        pixels_ = PixelBuffer(static_cast<int>(header.width), Height(), header.bitCount <= 8);
        stride_ = (static_cast<std::uint64_t>(header.width) * header.bitCount + 31) / 32 * 4;
    }

    PixelBuffer Run() {
        const std::uint64_t dataStart = ReadColourTable();
        // Never more than the header's image size, worked out when the header leaves it 0.
        std::uint64_t imageSize = header_.imageSize;
        if (imageSize == 0) {
            imageSize = stride_ * static_cast<std::uint64_t>(Height());
        }
        const std::uint64_t size = source_.Size();
        const std::uint64_t available =
            dataStart >= size ? 0 : std::min(imageSize, size - dataStart);
        SequentialReader reader(source_, dataStart, available);
        if (Width() == 0 || Height() == 0) {
            return std::move(pixels_);
        }
        switch (header_.compression) {
        case kRle8:
            DecodeRle(reader, false);
            break;
        case kRle4:
            DecodeRle(reader, true);
            break;
        default:
            DecodeRows(reader);
        }
        return std::move(pixels_);
    }

private:
    int Width() const { return static_cast<int>(header_.width); }
    int Height() const {
        return static_cast<int>(header_.height < 0 ? -header_.height : header_.height);
    }
    bool TopDown() const { return header_.height < 0; }
    int DisplayRow(int fileRow) const { return TopDown() ? fileRow : Height() - 1 - fileRow; }

    // Reads the masks and the colour table; returns where the pixel data starts.
    std::uint64_t ReadColourTable() {
        const bool core = header_.headerSize == kCoreHeaderSize;
        std::uint64_t position = kFileHeaderSize + std::uint64_t{header_.headerSize};
        if (header_.compression == kBitFields && header_.headerSize == kInfoHeaderSize) {
            std::array<std::byte, 12> masks{};
            ReadExact(source_, position, masks);
            header_.masks = {U32(&masks[0]), U32(&masks[4]), U32(&masks[8])};
            position += masks.size();
        }
        if (header_.bitCount <= 8) {
            const unsigned entrySize = core ? 3 : 4;
            const std::uint64_t most = std::uint64_t{1} << header_.bitCount;
            std::uint64_t count =
                header_.colorsUsed == 0 ? most : std::min<std::uint64_t>(header_.colorsUsed, most);
            // The old header has no count: a table shorter than the depth allows shows in the
            // pixel data starting before the full table would end.
            if (core && header_.dataOffset >= position) {
                count = std::min<std::uint64_t>(count, (header_.dataOffset - position) / entrySize);
            }
            std::vector<std::byte> table(static_cast<std::size_t>(count * entrySize));
            if (!table.empty()) {
                ReadExact(source_, position, table);
            }
            for (std::size_t i = 0; i < count; ++i) {
                const std::byte* entry = &table[i * entrySize];
                pixels_.Colours()[i] = std::to_integer<Colour>(entry[2]) |
                                       std::to_integer<Colour>(entry[1]) << 8 |
                                       std::to_integer<Colour>(entry[0]) << 16;
            }
            position += table.size();
        } else if (header_.colorsUsed != 0 && !core) {
            // Deeper pixels do not index the table a file may still carry; only a file that
            // ends within it is refused, as one that ends within any table is.
            if (source_.Size() < position + std::uint64_t{header_.colorsUsed} * 4) {
                ReadError();
            }
        }
        // Pixel data where the file header says, unless that points back into the headers.
        return std::max<std::uint64_t>(header_.dataOffset, position);
    }

    void DecodeRows(SequentialReader& reader) {
        std::vector<std::byte> row(static_cast<std::size_t>(stride_));
        std::vector<Colour> table16;
        const bool bitFields = header_.compression == kBitFields;
        if (header_.bitCount == 16) {
            const Masks masks(bitFields ? header_.masks
                                        : std::array<std::uint32_t, 3>{0x7C00, 0x3E0, 0x1F});
            table16.resize(65536);
            for (std::uint32_t p = 0; p < 65536; ++p) {
                table16[p] = masks(p);
            }
        }
        const Masks masks32(bitFields ? header_.masks
                                      : std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF});
        const int width = Width();
        for (int fileRow = 0; fileRow < Height(); ++fileRow) {
            const std::size_t got = reader.Read(row);
            // Only whole pixels that the file holds; the rest of a short file stays black.
            const int present = static_cast<int>(
                std::min<std::uint64_t>(width, std::uint64_t{got} * 8 / header_.bitCount));
            const std::byte* in = row.data();
            if (header_.bitCount <= 8) {
                std::uint8_t* out = pixels_.IndexRow(DisplayRow(fileRow));
                if (header_.bitCount == 8) {
                    std::memcpy(out, in, static_cast<std::size_t>(present));
                } else {
                    const unsigned bits = header_.bitCount;
                    const unsigned perByte = 8 / bits;
                    const unsigned mask = (1u << bits) - 1;
                    for (int x = 0; x < present; ++x) {
                        const unsigned byte = std::to_integer<unsigned>(in[x / perByte]);
                        const unsigned shift = 8 - bits * (1 + static_cast<unsigned>(x) % perByte);
                        out[x] = static_cast<std::uint8_t>((byte >> shift) & mask);
                    }
                }
                if (got < row.size()) {
                    return;
                }
                continue;
            }
            Colour* out = pixels_.ColourRow(DisplayRow(fileRow));
            switch (header_.bitCount) {
            case 16:
                for (int x = 0; x < present; ++x) {
                    out[x] = table16[U16(in + 2 * x)];
                }
                break;
            case 24:
                for (int x = 0; x < present; ++x) {
                    const std::byte* p = in + 3 * x;
                    out[x] = std::to_integer<Colour>(p[2]) | std::to_integer<Colour>(p[1]) << 8 |
                             std::to_integer<Colour>(p[0]) << 16;
                }
                break;
            case 32:
                if (masks32.Standard32()) {
                    for (int x = 0; x < present; ++x) {
                        const std::byte* p = in + 4 * x;
                        out[x] = std::to_integer<Colour>(p[2]) |
                                 std::to_integer<Colour>(p[1]) << 8 |
                                 std::to_integer<Colour>(p[0]) << 16;
                    }
                } else {
                    for (int x = 0; x < present; ++x) {
                        out[x] = masks32(U32(in + 4 * x));
                    }
                }
                break;
            }
            if (got < row.size()) {
                return;
            }
        }
    }

    // Run-length data, always bottom-up. Coordinates are kept within the picture: writes past
    // the right edge are dropped, and a move past the top ends the picture.
    void DecodeRle(SequentialReader& reader, bool fourBit) {
        const int width = Width();
        const int height = Height();
        int x = 0;
        int y = 0;
        std::uint8_t* row = pixels_.IndexRow(DisplayRow(0));
        const auto put = [&](unsigned index) {
            if (x < width) {
                row[x++] = static_cast<std::uint8_t>(index);
            }
        };
        while (y < height) {
            const int count = reader.Next();
            const int value = reader.Next();
            if (count < 0 || value < 0) {
                return;
            }
            if (count > 0) {
                // A run: one index, or two alternating ones in RLE4.
                const int n = std::min(count, width - x);
                if (fourBit) {
                    const std::uint8_t indices[2] = {
                        static_cast<std::uint8_t>(static_cast<unsigned>(value) >> 4),
                        static_cast<std::uint8_t>(static_cast<unsigned>(value) & 15)};
                    for (int i = 0; i < n; ++i) {
                        row[x + i] = indices[i & 1];
                    }
                } else if (n > 0) {
                    std::memset(row + x, value, static_cast<std::size_t>(n));
                }
                x += std::max(n, 0);
                continue;
            }
            switch (value) {
            case 0: // end of line
                x = 0;
                ++y;
                break;
            case 1: // end of bitmap
                return;
            case 2: { // move right and up
                const int dx = reader.Next();
                const int dy = reader.Next();
                if (dx < 0 || dy < 0) {
                    return;
                }
                x = std::min(width, x + dx);
                y += dy;
                break;
            }
            default: { // absolute: value indices, padded to a whole 16-bit word
                const int n = value;
                const int bytes = fourBit ? (n + 1) / 2 : n;
                for (int i = 0; i < bytes; ++i) {
                    const int byte = reader.Next();
                    if (byte < 0) {
                        return;
                    }
                    if (fourBit) {
                        put(static_cast<unsigned>(byte) >> 4);
                        if (2 * i + 1 < n) {
                            put(static_cast<unsigned>(byte) & 15);
                        }
                    } else {
                        put(static_cast<unsigned>(byte));
                    }
                }
                if (bytes % 2 != 0) {
                    reader.Skip(1);
                }
            }
            }
            if (value == 0 || value == 2) {
                if (y >= height) {
                    return;
                }
                row = pixels_.IndexRow(DisplayRow(y));
            }
        }
    }

    ByteSource& source_;
    Header header_;
    PixelBuffer pixels_;
    std::uint64_t stride_ = 0;
};

} // namespace

namespace {
// Pictures from this size on get their own mapping in huge pages where the system offers them:
// a 12-megapixel picture then costs a few dozen page faults instead of thousands.
constexpr std::size_t kMapFrom = std::size_t{2} << 20;
} // namespace

void detail::ReleasePixels::operator()(std::byte* p) const {
    if (mappedBytes != 0) {
        ::munmap(p, mappedBytes);
    } else {
        std::free(p);
    }
}

PixelBuffer::PixelBuffer(int width, int height, bool indexed)
    : width_(width), height_(height), indexed_(indexed) {
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              (indexed ? 1 : sizeof(Colour));
    if (bytes >= kMapFrom) {
        const std::size_t mapped = (bytes + kMapFrom - 1) / kMapFrom * kMapFrom;
        void* memory =
            ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            CannotCreate(errno);
        }
        ::madvise(memory, mapped, MADV_HUGEPAGE);
        data_ = std::unique_ptr<std::byte, detail::ReleasePixels>(static_cast<std::byte*>(memory),
                                                                  detail::ReleasePixels{mapped});
    } else if (bytes > 0) {
        data_.reset(static_cast<std::byte*>(std::calloc(bytes, 1)));
        if (!data_) {
            CannotCreate(ENOMEM);
        }
    }
}

void PixelBuffer::ReadRow(int y, int firstColumn, std::span<Colour> out) const {
    if (out.empty()) {
        return;
    }
    if (indexed_) {
        const auto* in = reinterpret_cast<const std::uint8_t*>(RowStart(y)) + firstColumn;
        for (std::size_t x = 0; x < out.size(); ++x) {
            out[x] = palette_[in[x]];
        }
    } else {
        std::memcpy(out.data(), reinterpret_cast<const Colour*>(RowStart(y)) + firstColumn,
                    out.size() * sizeof(Colour));
    }
}

PixelBuffer DecodeBitmap(ByteSource& source, std::uint64_t maxPixels) {
    if (source.Size() == 0) {
        return {};
    }
    const Header header = ReadHeader(source);
    Validate(header);
    return Decoder(source, header, maxPixels).Run();
}

} // namespace quiltor
