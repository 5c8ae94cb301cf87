#pragma once

#include "platform/ByteSource.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

namespace quiltor {

// What a picture is once open: pixels, an icon, or a metafile, which has a size alone.
enum class PictureKind { Bitmap, Icon, Metafile };

// Icons are small; a larger file is not one.
inline constexpr std::uint64_t kMaxIconFile = std::uint64_t{64} << 20;

// Whether a file's first bytes are those of an icon file (reserved 0, type 1, at least one
// image), or of a placeable Windows metafile or an enhanced metafile.
bool StartsLikeIcon(std::span<const std::byte> start);
bool StartsLikeMetafile(std::span<const std::byte> start);
// The bytes StartsLikeMetafile needs to tell an enhanced metafile: its header record.
inline constexpr std::size_t kMetafileSignatureSize = 44;

// The size in pixels (at 96 pixels per inch) of a placeable Windows metafile or an enhanced
// metafile; "Metafile is not valid" for anything else.
std::pair<int, int> MetafileSize(ByteSource& source);

// The bytes of an icon file, which is small: "Icon image is not valid" for a larger file.
std::string IconFileBytes(ByteSource& source);

// What becomes of a picture of each kind, for a loader to say; OpenPicture picks the one the
// kind asks for and hands it what the file holds for it: a bitmap's bytes as they lie, an icon's
// bytes, a metafile's size.
template <typename Result> struct PictureMakers {
    std::function<Result(ByteSource& bitmap)> bitmap;
    std::function<Result(const std::string& iconBytes)> icon;
    std::function<Result(int width, int height)> metafile;
};

template <typename Result>
Result OpenPicture(PictureKind kind, ByteSource& source, const PictureMakers<Result>& makers) {
    switch (kind) {
    case PictureKind::Icon:
        return makers.icon(IconFileBytes(source));
    case PictureKind::Metafile: {
        const auto [width, height] = MetafileSize(source);
        return makers.metafile(width, height);
    }
    case PictureKind::Bitmap:
        break;
    }
    return makers.bitmap(source);
}

} // namespace quiltor
