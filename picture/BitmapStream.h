#pragma once

#include "platform/ByteSource.h"

#include <cstdint>
#include <memory>

namespace quiltor {

// The bitmap on a descriptor such as standard input. A regular file is read where it lies; from
// a pipe, only the headers are read first, and only as many bytes as they say the picture reaches
// after them, so that endless input (/dev/zero) or a header's lie costs no more than the picture
// it declares. Raises as the bitmap decoder does for the headers, and for a picture of more than
// maxPixels pixels before its pixels are read.
std::unique_ptr<ByteSource> OpenBitmapStream(int fd, std::uint64_t maxPixels);

// The same for a stream already being read, which may hold its first bytes: reads the headers,
// then as far as they say the picture reaches.
void ReadBitmapFromStream(SpooledSource& stream, std::uint64_t maxPixels);

} // namespace quiltor
