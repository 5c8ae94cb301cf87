#pragma once

#include "picture/stage/DecodedRows.h"
#include "picture/stage/StoredPicture.h"

#include <memory>
#include <string_view>

namespace quiltor {

// A stored picture as browsers show it, whatever its format, in one order: its colours
// unpremultiplied where its alpha is premultiplied, brought to sRGB as its file describes them,
// composited over the background, then turned as its orientation says. Raises "<format> image
// is too large" for a picture of more than maxPixels pixels before any pixel is read; otherwise
// starts the reader.
std::unique_ptr<DecodedRows> ShowPicture(std::unique_ptr<StoredPicture> stored,
                                         std::string_view format, Colour background,
                                         std::uint64_t maxPixels);

} // namespace quiltor
