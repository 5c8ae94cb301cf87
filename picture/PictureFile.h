#pragma once

#include "platform/ByteSource.h"

#include <functional>
#include <string>
#include <utility>

namespace quiltor {

enum class PictureKind { Bitmap, Icon, Metafile };

// The kind of picture a path names by its extension, in any case: bmp, ico, wmf or emf. Any
// other extension is refused with "Unknown picture file extension (.%s)".
PictureKind PictureKindOf(const std::string& path);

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
