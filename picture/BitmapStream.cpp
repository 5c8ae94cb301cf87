#include "picture/BitmapStream.h"

#include "picture/BmpHeader.h"
#include "platform/Error.h"
#include "platform/LittleEndian.h"
#include "platform/Messages.h"
#include "platform/SourceInput.h"

#include <algorithm>
#include <array>
#include <string>

namespace quiltor {

namespace {

// The most bytes a pixel can take in a bitmap: 32 bits uncompressed, or RLE's runs of one pixel
// with their escapes, with room to spare.
constexpr unsigned kBytesPerPixel = 8;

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
    // What the headers say the file holds, but never more than its pixels can need: an endless
    // stream behind headers that claim gigabytes is refused, a short one read to its end.
    const auto width = static_cast<std::uint64_t>(std::max<std::int64_t>(header.width, 0));
    const std::uint64_t height = static_cast<std::uint64_t>(header.Height());
    const std::uint64_t allowed = InputAllowance(
        std::max<std::uint64_t>(width, 1) * std::max<std::uint64_t>(height, 1), kBytesPerPixel);
    const std::uint64_t end = LayoutOf(header).End();
    stream.ReadUpTo(std::min(end, allowed + 1));
    if (stream.Size() > allowed) {
        throw Error::Because(std::string(messages::kBitmapNotValid),
                             messages::MoreDataThanPicture(width, height));
    }
}

std::unique_ptr<ByteSource> OpenBitmapStream(int fd, std::uint64_t maxPixels) {
    DescriptorSource opened = OpenDescriptor(fd);
    if (opened.stream != nullptr) {
        ReadBitmapFromStream(*opened.stream, maxPixels);
    }
    return std::move(opened.source);
}

} // namespace quiltor
