#include "picture/PictureFile.h"

#include "platform/Error.h"
#include "platform/LittleEndian.h"
#include "platform/Messages.h"

#include <array>
#include <cstring>

namespace quiltor {

namespace {

// A metafile shown as a blank area: no side larger than a widget may be.
constexpr int kMaxMetafileSide = 16'000'000;

// 0.01 mm, or units per inch, to pixels of a 96 pixels-per-inch screen, rounded.
int ToPixels(std::int64_t length, std::int64_t unitsPerInch) {
    const std::int64_t magnitude = length < 0 ? -length : length;
    const std::int64_t pixels = (magnitude * 96 * 2 + unitsPerInch) / (2 * unitsPerInch);
    if (pixels > kMaxMetafileSide) {
        throw Error(std::string(messages::kMetafileNotValid));
    }
    return static_cast<int>(pixels);
}

// A placeable Windows metafile's header, 22 bytes:
//   0 key 0x9AC6CDD7   4 handle   6, 8, 10, 12 bounding box: left, top, right, bottom (16 bits)
//   14 units per inch   16 reserved   20 checksum
namespace placeable {
constexpr std::uint32_t kKey = 0x9AC6CDD7;
constexpr std::size_t kLeft = 6, kTop = 8, kRight = 10, kBottom = 12, kUnitsPerInch = 14;
constexpr std::size_t kSize = 22;
} // namespace placeable

// An enhanced metafile's header, of which the first 44 bytes matter here:
//   0 record type 1   4 record size   8 bounds (4 x 32 bits)
//   24, 28, 32, 36 frame: left, top, right, bottom, in hundredths of a millimetre
//   40 signature " EMF"
namespace enhanced {
constexpr std::int32_t kHeaderRecord = 1;
constexpr std::size_t kLeft = 24, kTop = 28, kRight = 32, kBottom = 36, kSignature = 40;
constexpr std::size_t kSize = 44;
constexpr std::int64_t kUnitsPerInch = 2540; // hundredths of a millimetre
} // namespace enhanced

} // namespace

bool StartsLikeIcon(std::span<const std::byte> start) {
    // reserved 0, type 1 (an icon, not a cursor), count of images
    return start.size() >= 6 && le::U16(&start[0]) == 0 && le::U16(&start[2]) == 1 &&
           le::U16(&start[4]) != 0;
}

bool StartsLikeMetafile(std::span<const std::byte> start) {
    static_assert(kMetafileSignatureSize == enhanced::kSize);
    if (start.size() >= 4 && static_cast<std::uint32_t>(le::I32(&start[0])) == placeable::kKey) {
        return true;
    }
    return start.size() >= enhanced::kSize && le::I32(&start[0]) == enhanced::kHeaderRecord &&
           std::memcmp(&start[enhanced::kSignature], " EMF", 4) == 0;
}

std::pair<int, int> MetafileSize(ByteSource& source) {
    std::array<std::byte, enhanced::kSize> head{};
    const std::size_t got = source.ReadAt(0, head);
    using le::I16;
    using le::I32;
    if (got >= placeable::kSize && I32(&head[0]) == static_cast<std::int32_t>(placeable::kKey)) {
        const int inch = static_cast<std::uint16_t>(I16(&head[placeable::kUnitsPerInch]));
        if (inch != 0) {
            return {ToPixels(I16(&head[placeable::kRight]) - I16(&head[placeable::kLeft]), inch),
                    ToPixels(I16(&head[placeable::kBottom]) - I16(&head[placeable::kTop]), inch)};
        }
    }
    if (got >= enhanced::kSize && I32(&head[0]) == enhanced::kHeaderRecord &&
        std::memcmp(&head[enhanced::kSignature], " EMF", 4) == 0) {
        return {ToPixels(std::int64_t{I32(&head[enhanced::kRight])} - I32(&head[enhanced::kLeft]),
                         enhanced::kUnitsPerInch),
                ToPixels(std::int64_t{I32(&head[enhanced::kBottom])} - I32(&head[enhanced::kTop]),
                         enhanced::kUnitsPerInch)};
    }
    throw Error(std::string(messages::kMetafileNotValid));
}

std::string IconFileBytes(ByteSource& source) {
    if (source.Size() > kMaxIconFile) {
        throw Error(std::string(messages::kIconNotValid));
    }
    std::string bytes = ReadAll(source);
    if (bytes.size() != source.Size()) {
        throw Error(std::string(messages::kStreamRead));
    }
    return bytes;
}

} // namespace quiltor
