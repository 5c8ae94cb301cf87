#include "picture/BitmapDecoder.h"

#include "picture/BmpHeader.h"
#include "picture/BmpRle.h"
#include "picture/BmpRows.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace quiltor {

namespace {

// The stored rows, bottom-up or top-down, each converted as the picture's format says. A file
// that ends within a row leaves the rest of the picture as it is.
void DecodeRows(SequentialReader& data, std::uint64_t available, const BmpHeader& header,
                PixelBuffer& pixels) {
    // No larger than what the file can fill: a header may declare rows of a gigabyte.
    std::vector<std::byte> row(static_cast<std::size_t>(std::min(header.Stride(), available)));
    if (row.empty()) {
        return;
    }
    const std::unique_ptr<BmpRowFormat> format = MakeBmpRowFormat(header, pixels.Colours());
    const int height = header.Height();
    for (int stored = 0; stored < height; ++stored) {
        const std::size_t got = data.Read(row);
        // Only whole pixels that the file holds.
        const int present = static_cast<int>(
            std::min<std::uint64_t>(header.Width(), std::uint64_t{got} * 8 / header.bitCount));
        const int y = header.TopDown() ? stored : height - 1 - stored;
        format->Store(row.data(), present, pixels, y);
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
    return DecodeBitmap(source, header, maxPixels);
}

PixelBuffer DecodeBitmap(ByteSource& source, BmpHeader header, std::uint64_t maxPixels) {
    CheckBmpPixels(header, maxPixels);
    PixelBuffer pixels(header.Width(), header.Height(), header.bitCount <= 8);
    const BmpLayout layout = ReadBmpTables(source, header, pixels.Colours());
    const std::uint64_t available = layout.Available(source.Size());
    SequentialReader data(source, layout.dataStart, available);
    if (pixels.Width() == 0 || pixels.Height() == 0) {
        return pixels;
    }
    const bool rle =
        header.compression == BmpHeader::kRle8 || header.compression == BmpHeader::kRle4;
    // A run of RLE takes two bytes for at most 255 pixels.
    const std::uint64_t fillable = rle ? available * 128
                                       : available / std::max<std::uint64_t>(header.Stride(), 1) *
                                             static_cast<std::uint64_t>(pixels.Width());
    if (fillable >= static_cast<std::uint64_t>(pixels.Width()) *
                        static_cast<std::uint64_t>(pixels.Height()) / 2) {
        pixels.WillBeFilled();
    }
    if (rle) {
        DecodeBmpRle(data, pixels, header.compression == BmpHeader::kRle4);
    } else {
        DecodeRows(data, available, header, pixels);
    }
    return pixels;
}

} // namespace quiltor
