#pragma once

#include "platform/ByteSource.h"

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

} // namespace quiltor
