/*
 * Expands run-length coded bitmap data into the palette-index rows of a PixelBuffer. DecodeBmpRle
 * makes a decoder for one pass, whose loop reads two bytes at a time, classes them as a run or an
 * escape, and hands them to the method for that command. The methods share one write position, a
 * column and a row counted from the bottom, and leave the input at the next command. Pixels that
 * no command reaches are not written.
 */
#include "platform/BmpRle.h"

#include <algorithm>
#include <cstring>

namespace quiltor {

namespace {

// What a pair of bytes of run-length data says: a run of one value (or two alternating ones in
// RLE4), or, when the count is 0, an escape.
enum class RleCommand {
    Run,         // count pixels of value
    EndOfLine,   // 0 0
    EndOfBitmap, // 0 1
    Delta,       // 0 2 dx dy: move right and up
    Absolute,    // 0 n, then n indices padded to a whole 16-bit word
    EndOfData,   // the data ends
};

class RleDecoder {
public:
    RleDecoder(SequentialReader& data, PixelBuffer& pixels, bool fourBit)
        : data_(data), pixels_(pixels), fourBit_(fourBit), width_(pixels.Width()),
          height_(pixels.Height()) {}

    void Run() {
        if (width_ == 0 || height_ == 0) {
            return;
        }
        row_ = RowAt(0);
        while (y_ < height_) {
            switch (NextCommand()) {
            case RleCommand::Run:
                FillRun();
                break;
            case RleCommand::EndOfLine:
                // Only this escape returns to the left edge; a delta keeps its column, and a run
                // that reaches the right edge does not wrap.
                x_ = 0;
                if (!MoveUp(1)) {
                    return;
                }
                break;
            case RleCommand::Delta:
                if (!MoveBy()) {
                    return;
                }
                break;
            case RleCommand::Absolute:
                if (!CopyAbsolute()) {
                    return;
                }
                break;
            case RleCommand::EndOfBitmap:
            case RleCommand::EndOfData:
                return;
            }
        }
    }

private:
    RleCommand NextCommand() {
        count_ = data_.Next();
        value_ = data_.Next();
        // A negative value marks the end of the data, so a pair cut in half ends the picture too.
        if (count_ < 0 || value_ < 0) {
            return RleCommand::EndOfData;
        }
        if (count_ > 0) {
            return RleCommand::Run;
        }
        switch (value_) {
        case 0:
            return RleCommand::EndOfLine;
        case 1:
            return RleCommand::EndOfBitmap;
        case 2:
            return RleCommand::Delta;
        default:
            return RleCommand::Absolute;
        }
    }

    std::uint8_t* RowAt(int y) { return pixels_.IndexRow(height_ - 1 - y); }

    // Pixels past the right edge are dropped, while CopyAbsolute still reads their bytes and so
    // stays in step with the data.
    void Put(unsigned index) {
        if (x_ < width_) {
            row_[x_++] = static_cast<std::uint8_t>(index);
        }
    }

    void FillRun() {
        // Clipped to the row: at column 8 of 10, a run of 5 writes 2 pixels.
        const int n = std::min(count_, width_ - x_);
        if (n <= 0) {
            return;
        }
        if (fourBit_) {
            // The high half comes first: value 0x5A with count 3 gives 5, 10, 5.
            const std::uint8_t indices[2] = {static_cast<std::uint8_t>(value_ >> 4),
                                             static_cast<std::uint8_t>(value_ & 15)};
            for (int i = 0; i < n; ++i) {
                row_[x_ + i] = indices[i & 1];
            }
        } else {
            std::memset(row_ + x_, value_, static_cast<std::size_t>(n));
        }
        x_ += n;
    }

    // Moves up rows, to a new row; false past the top.
    bool MoveUp(int rows) {
        y_ += rows;
        // Tested before RowAt, so that row_ is never taken from a row outside the picture.
        if (y_ >= height_) {
            return false;
        }
        row_ = RowAt(y_);
        return true;
    }

    bool MoveBy() {
        const int dx = data_.Next();
        const int dy = data_.Next();
        if (dx < 0 || dy < 0) {
            return false;
        }
        // Held at width_, which keeps the room left in the row from going negative in FillRun.
        x_ = std::min(width_, x_ + dx);
        return MoveUp(dy);
    }

    bool CopyAbsolute() {
        const int n = value_;
        // Two indices share a byte in RLE4, rounded up: 5 indices take 3 bytes.
        const int bytes = fourBit_ ? (n + 1) / 2 : n;
        for (int i = 0; i < bytes; ++i) {
            const int byte = data_.Next();
            if (byte < 0) {
                return false;
            }
            if (!fourBit_) {
                Put(static_cast<unsigned>(byte));
                continue;
            }
            Put(static_cast<unsigned>(byte) >> 4);
            // With an odd n the last low half is filler: for n = 5, byte 2 gives only its high
            // half.
            if (2 * i + 1 < n) {
                Put(static_cast<unsigned>(byte) & 15);
            }
        }
        // Those 3 bytes are followed by one of padding, which would otherwise be read as the next
        // count.
        if (bytes % 2 != 0) {
            data_.Skip(1);
        }
        return true;
    }

    SequentialReader& data_;
    PixelBuffer& pixels_;
    bool fourBit_;
    int width_;
    int height_;
    int x_ = 0;
    int y_ = 0;
    std::uint8_t* row_ = nullptr;
    int count_ = 0;
    int value_ = 0;
};

} // namespace

void DecodeBmpRle(SequentialReader& data, PixelBuffer& pixels, bool fourBit) {
    RleDecoder(data, pixels, fourBit).Run();
}

} // namespace quiltor
