#pragma once

#include <cstddef>
#include <span>

namespace quiltor::formats {

// The orientation an EXIF block ("Exif\0\0" and its TIFF structure, as a JPEG's APP1 holds it)
// gives its picture, 1 to 8, read by libexif, loaded the first time a picture carries one: 1
// where the block gives none, or none that is valid.
int ExifOrientation(std::span<const std::byte> exif);

} // namespace quiltor::formats
