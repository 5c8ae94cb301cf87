#include "picture/BitmapStream.h"

#include "picture/BmpHeader.h"
#include "platform/LittleEndian.h"

#include <array>

namespace quiltor {

namespace {

// Where the information header of the bitmap a stream starts with ends, from the file header
// and the information header's size field; 0 when they are not those of a bitmap.
std::uint64_t InformationHeaderEnd(ByteSource& start) {
    std::array<std::byte, BmpHeader::kFileHeaderSize + 4> bytes{};
    if (start.ReadAt(0, bytes) < bytes.size() || bytes[0] != std::byte{'B'} ||
        bytes[1] != std::byte{'M'}) {
        return 0;
    }
    return BmpHeader::kFileHeaderSize + std::uint64_t{le::U32(&bytes[BmpHeader::kFileHeaderSize])};
}

} // namespace

void ReadBitmapFromStream(SpooledSource& stream, std::uint64_t maxPixels) {
    stream.ReadUpTo(BmpHeader::kFileHeaderSize + 4);
    if (stream.Size() == 0) {
        return; // an empty picture
    }
    stream.ReadUpTo(InformationHeaderEnd(stream));
    BmpHeader header = ReadBmpHeader(stream);
    ValidateBmpHeader(header);
    CheckBmpPixels(header, maxPixels);
    stream.ReadUpTo(LayoutOf(header).End());
}

std::unique_ptr<ByteSource> OpenBitmapStream(int fd, std::uint64_t maxPixels) {
    DescriptorSource opened = OpenDescriptor(fd);
    if (opened.stream != nullptr) {
        ReadBitmapFromStream(*opened.stream, maxPixels);
    }
    return std::move(opened.source);
}

} // namespace quiltor
