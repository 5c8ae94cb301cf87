#include "picture/PictureFile.h"

#include "platform/Error.h"
#include "platform/LittleEndian.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace quiltor {

namespace {

// Icons are small; a larger file is not one.
constexpr std::uint64_t kMaxIconFile = 64u << 20;
// A metafile shown as a blank area: no side larger than a widget may be.
constexpr int kMaxMetafileSide = 16'000'000;

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// 0.01 mm, or units per inch, to pixels of a 96 pixels-per-inch screen, rounded.
int ToPixels(std::int64_t length, std::int64_t unitsPerInch) {
    const std::int64_t magnitude = length < 0 ? -length : length;
    const std::int64_t pixels = (magnitude * 96 * 2 + unitsPerInch) / (2 * unitsPerInch);
    if (pixels > kMaxMetafileSide) {
        throw Error(std::string(messages::kMetafileNotValid));
    }
    return static_cast<int>(pixels);
}

} // namespace

PictureKind PictureKindOf(const std::string& path) {
    const std::string_view ext = ExtractFileExt(path);
    const std::string_view name = ext.empty() ? ext : ext.substr(1);
    const std::string kind = Lower(name);
    if (kind == "bmp") {
        return PictureKind::Bitmap;
    }
    if (kind == "ico") {
        return PictureKind::Icon;
    }
    if (kind == "wmf" || kind == "emf") {
        return PictureKind::Metafile;
    }
    throw Error(messages::UnknownExtension(name));
}

std::pair<int, int> MetafileSize(ByteSource& source) {
    std::array<std::byte, 44> head{};
    const std::size_t got = source.ReadAt(0, head);
    using le::I16;
    using le::I32;
    // A placeable Windows metafile: its bounding box in units of which "inch" make an inch.
    if (got >= 22 && I32(&head[0]) == static_cast<std::int32_t>(0x9AC6CDD7)) {
        const int inch = static_cast<std::uint16_t>(I16(&head[14]));
        if (inch != 0) {
            return {ToPixels(I16(&head[10]) - I16(&head[6]), inch),
                    ToPixels(I16(&head[12]) - I16(&head[8]), inch)};
        }
    }
    // An enhanced metafile: its frame in hundredths of a millimetre.
    if (got >= 44 && I32(&head[0]) == 1 && std::memcmp(&head[40], " EMF", 4) == 0) {
        return {ToPixels(std::int64_t{I32(&head[32])} - I32(&head[24]), 2540),
                ToPixels(std::int64_t{I32(&head[36])} - I32(&head[28]), 2540)};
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
