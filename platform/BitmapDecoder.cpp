#include "platform/BitmapDecoder.h"

#include "platform/BmpHeader.h"
#include "platform/BmpRle.h"
#include "platform/BmpRows.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace quiltor {

namespace {

// The pixels a picture may have; a bitmap 0 pixels wide and a billion high is as absurd as one
// a billion pixels in size, and its rows would still cost time, so an empty side counts as 1.
void CheckSize(const BmpHeader& header, std::uint64_t maxPixels) {
    const std::uint64_t pixels =
        std::max<std::uint64_t>(header.width, 1) * std::max<std::uint64_t>(header.Height(), 1);
    if (pixels > maxPixels || header.width > INT_MAX) {
        throw Error(messages::SystemError(ENOMEM, std::strerror(ENOMEM)));
    }
}

// The stored rows, bottom-up or top-down, each converted as the picture's format says. A file
// that ends within a row leaves the rest of the picture as it is.
void DecodeRows(SequentialReader& data, const BmpHeader& header, PixelBuffer& pixels) {
    std::vector<std::byte> row(static_cast<std::size_t>(header.Stride()));
    const std::unique_ptr<BmpRowFormat> format = MakeBmpRowFormat(header, pixels.Colours());
    const auto* indexed = dynamic_cast<const IndexedRows*>(format.get());
    const int height = header.Height();
    for (int stored = 0; stored < height; ++stored) {
        const std::size_t got = data.Read(row);
        // Only whole pixels that the file holds.
        const int present = static_cast<int>(
            std::min<std::uint64_t>(header.Width(), std::uint64_t{got} * 8 / header.bitCount));
        const int y = header.TopDown() ? stored : height - 1 - stored;
        if (indexed != nullptr) {
            indexed->ToIndices(row.data(), present, pixels.IndexRow(y));
        } else {
            format->ToColours(row.data(), present, pixels.ColourRow(y));
        }
        if (got < row.size()) {
            return;
        }
    }
}

} // namespace

PixelBuffer DecodeBitmap(ByteSource& source, std::uint64_t maxPixels) {
    if (source.Size() == 0) {
        return {};
    }
    BmpHeader header = ReadBmpHeader(source);
    ValidateBmpHeader(header);
    CheckSize(header, maxPixels);
    PixelBuffer pixels(header.Width(), header.Height(), header.bitCount <= 8);
    const std::uint64_t dataStart = ReadBmpTables(source, header, pixels.Colours());
    // Never more than the header's image size, worked out when the header leaves it 0.
    const std::uint64_t imageSize =
        header.imageSize != 0 ? header.imageSize
                              : header.Stride() * static_cast<std::uint64_t>(header.Height());
    const std::uint64_t size = source.Size();
    const std::uint64_t available = dataStart >= size ? 0 : std::min(imageSize, size - dataStart);
    SequentialReader data(source, dataStart, available);
    if (pixels.Width() == 0 || pixels.Height() == 0) {
        return pixels;
    }
    if (header.compression == BmpHeader::kRle8 || header.compression == BmpHeader::kRle4) {
        DecodeBmpRle(data, pixels, header.compression == BmpHeader::kRle4);
    } else {
        DecodeRows(data, header, pixels);
    }
    return pixels;
}

} // namespace quiltor
