#include "picture/BmpRle.h"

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

// Where the next pixel goes. Kept apart from the decoder, in the decoding loop, so that it stays
// in registers while runs are written.
struct RleCursor {
    int x = 0;
    int y = 0;
    std::uint8_t* row = nullptr;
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
        RleCursor at{0, 0, RowAt(0)};
        int count = 0;
        int value = 0;
        while (true) {
            const RleCommand command = NextCommand(count, value);
            // Runs are nearly all of the data.
            if (command == RleCommand::Run) {
                FillRun(at, count, value);
                continue;
            }
            switch (command) {
            case RleCommand::EndOfLine:
                at.x = 0;
                if (!MoveUp(at, 1)) {
                    return;
                }
                break;
            case RleCommand::Delta:
                if (!MoveBy(at)) {
                    return;
                }
                break;
            case RleCommand::Absolute:
                if (!CopyAbsolute(at, value)) {
                    return;
                }
                break;
            case RleCommand::Run:
            case RleCommand::EndOfBitmap:
            case RleCommand::EndOfData:
                return;
            }
        }
    }

private:
    RleCommand NextCommand(int& count, int& value) {
        count = data_.Next();
        value = data_.Next();
        if (count < 0 || value < 0) {
            return RleCommand::EndOfData;
        }
        if (count > 0) {
            return RleCommand::Run;
        }
        switch (value) {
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

    void FillRun(RleCursor& at, int count, int value) const {
        const int n = std::min(count, width_ - at.x);
        if (n <= 0) {
            return;
        }
        std::uint8_t* out = at.row + at.x;
        if (fourBit_) {
            const std::uint8_t indices[2] = {static_cast<std::uint8_t>(value >> 4),
                                             static_cast<std::uint8_t>(value & 15)};
            for (int i = 0; i < n; ++i) {
                out[i] = indices[i & 1];
            }
        } else {
            std::memset(out, value, static_cast<std::size_t>(n));
        }
        at.x += n;
    }

    // Moves up rows, to a new row; false past the top.
    bool MoveUp(RleCursor& at, int rows) {
        at.y += rows;
        if (at.y >= height_) {
            return false;
        }
        at.row = RowAt(at.y);
        return true;
    }

    bool MoveBy(RleCursor& at) {
        const int dx = data_.Next();
        const int dy = data_.Next();
        if (dx < 0 || dy < 0) {
            return false;
        }
        at.x = std::min(width_, at.x + dx);
        return MoveUp(at, dy);
    }

    // Indices past the right edge are read and dropped.
    bool CopyAbsolute(RleCursor& at, int n) {
        const auto put = [&at, this](unsigned index) {
            if (at.x < width_) {
                at.row[at.x++] = static_cast<std::uint8_t>(index);
            }
        };
        const int bytes = fourBit_ ? (n + 1) / 2 : n;
        for (int i = 0; i < bytes; ++i) {
            const int byte = data_.Next();
            if (byte < 0) {
                return false;
            }
            if (!fourBit_) {
                put(static_cast<unsigned>(byte));
                continue;
            }
            put(static_cast<unsigned>(byte) >> 4);
            if (2 * i + 1 < n) {
                put(static_cast<unsigned>(byte) & 15);
            }
        }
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
};

} // namespace

void DecodeBmpRle(SequentialReader& data, PixelBuffer& pixels, bool fourBit) {
    RleDecoder(data, pixels, fourBit).Run();
}

} // namespace quiltor
