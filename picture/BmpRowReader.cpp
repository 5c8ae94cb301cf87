/*
 * Hands out a bitmap's rows as colours, top row first by number, without holding the whole picture
 * where its format allows. BitmapRows reads and validates the headers, then either keeps a
 * BmpRowReader, which loads blocks of stored rows as they are asked for, or decodes the whole
 * picture at once. Both paths answer the same calls. Reading rows in order, up or down the file,
 * costs least, since a row outside the current block replaces it.
 */
#include "picture/BmpRowReader.h"

#include "picture/BitmapDecoder.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace quiltor {

bool BmpRowReader::CanRead(const BmpHeader& header) {
    const bool uncompressed =
        header.compression == BmpHeader::kRgb ||
        (header.compression == BmpHeader::kBitFields && header.bitCount == 32);
    return uncompressed && (header.bitCount == 24 || header.bitCount == 32) && header.width > 0 &&
           header.height != 0;
}

// Expects a header that CanRead accepts: its width above 0 keeps stride_ from being 0 in the
// division below.
BmpRowReader::BmpRowReader(ByteSource& source, BmpHeader header, std::uint64_t maxPixels)
    : source_(source), header_(header) {
    CheckBmpPixels(header_, maxPixels);
    const BmpLayout layout = ReadBmpTables(source_, header_, palette_);
    // Only after ReadBmpTables, which may still put the masks into header_.
    format_ = MakeBmpRowFormat(header_, palette_);
    stride_ = header_.Stride();
    dataStart_ = layout.dataStart;
    available_ = layout.Available(source_.Size());
    rowsPerBlock_ = static_cast<std::int64_t>(std::max<std::uint64_t>(1, kBlockBytes / stride_));
}

void BmpRowReader::ReadRow(int y, int firstColumn, std::span<Colour> out) {
    const std::int64_t stored = header_.TopDown() ? y : header_.Height() - 1 - y;
    if (stored < blockFirst_ || stored >= blockFirst_ + blockRows_) {
        LoadBlockWith(stored);
    }
    // Only whole pixels that the file holds; the rest of the row is black.
    const std::uint64_t offset = static_cast<std::uint64_t>(stored - blockFirst_) * stride_;
    const std::uint64_t got =
        offset >= block_.size() ? 0 : std::min<std::uint64_t>(stride_, block_.size() - offset);
    // Padding can count here: three 24-bit pixels take 12 bytes, which give 4, so the columns
    // asked for must end within the width.
    const std::uint64_t inRow = got * 8 / header_.bitCount;
    const std::uint64_t first = static_cast<std::uint64_t>(firstColumn);
    const int present =
        static_cast<int>(first >= inRow ? 0 : std::min<std::uint64_t>(out.size(), inRow - first));
    if (present > 0) {
        format_->ToColours(block_.data() + offset + first * header_.bitCount / 8, present,
                           out.data());
    }
    std::fill(out.begin() + present, out.end(), Colour{0});
}

void BmpRowReader::LoadBlockWith(std::int64_t storedRow) {
    // Bottom-up files are read backwards, so a block ends at the row asked for.
    blockFirst_ =
        header_.TopDown() ? storedRow : std::max<std::int64_t>(0, storedRow - rowsPerBlock_ + 1);
    blockRows_ = std::min<std::int64_t>(rowsPerBlock_, header_.Height() - blockFirst_);
    const std::uint64_t start = static_cast<std::uint64_t>(blockFirst_) * stride_;
    const std::uint64_t wanted = static_cast<std::uint64_t>(blockRows_) * stride_;
    const std::uint64_t held = start >= available_ ? 0 : std::min(wanted, available_ - start);
    block_.resize(static_cast<std::size_t>(held));
    const std::size_t got = held == 0 ? 0 : source_.ReadAt(dataStart_ + start, block_);
    // After a short read blockRows_ stays as it was, so ReadRow shows the missing rows black
    // instead of loading again.
    block_.resize(got);
}

BitmapRows::BitmapRows(ByteSource& source, std::uint64_t maxPixels) {
    // Leaves reader_ null and pixels_ empty.
    if (source.Size() == 0) {
        return;
    }
    BmpHeader header = ReadBmpHeader(source);
    ValidateBmpHeader(header);
    if (BmpRowReader::CanRead(header)) {
        reader_ = std::make_unique<BmpRowReader>(source, header, maxPixels);
    } else {
        pixels_ = DecodeBitmap(source, header, maxPixels);
    }
}

int BitmapRows::Width() const {
    return reader_ ? reader_->Width() : pixels_.Width();
}

int BitmapRows::Height() const {
    return reader_ ? reader_->Height() : pixels_.Height();
}

void BitmapRows::ReadRow(int y, int firstColumn, std::span<Colour> out) {
    if (reader_) {
        reader_->ReadRow(y, firstColumn, out);
    } else {
        pixels_.ReadRow(y, firstColumn, out);
    }
}

} // namespace quiltor
