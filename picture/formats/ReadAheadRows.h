#pragma once

#include "picture/formats/PictureFormats.h"
#include "picture/stage/DecodedRows.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quiltor {

// The rows of a picture, with ahead decoded on a thread of its own a few rows ahead of the reader,
// so that decoding and writing the page take the time of the slower of them instead of both
// together; without, each as it is asked for. A failure reaches the reader at the row where it
// happened.
class ReadAheadRows {
public:
    ReadAheadRows(std::unique_ptr<DecodedRows> rows, bool ahead);
    ~ReadAheadRows();
    ReadAheadRows(const ReadAheadRows&) = delete;
    ReadAheadRows& operator=(const ReadAheadRows&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The colours of the next row, from the top, where they were decoded: valid until the next
    // call. Raises what the reader raised for this row.
    std::span<const Colour> NextRow();

private:
    // Rows decoded together, and what stopped the decoding after them, if anything did; without
    // a thread, the one row in hand.
    struct Chunk {
        std::vector<Colour> pixels;
        int rows = 0;
        std::exception_ptr failure;
    };

    void Decode();
    Chunk TakeChunkToFill();
    void FillChunk(Chunk& chunk, int& y);

    std::unique_ptr<DecodedRows> rows_;
    int width_;
    int height_;
    int rowsPerChunk_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Room for every chunk there can be is taken at the start, so that handing chunks over
    // never allocates.
    std::vector<Chunk> ready_; // oldest first
    std::vector<Chunk> spare_;
    bool stopping_ = false;
    Chunk current_;
    int nextInCurrent_ = 0;
    std::thread decoder_;
};

// Opens the picture in the input with the reader of its format (one read through a library),
// its header read, and starts decoding it, ahead on a second thread where the format gains from
// it and a processor stands idle; a picture of more than maxPixels pixels is refused
// before its pixels are. Raises
// "<format> image is not valid" with the library's reason for what the library refuses.
std::unique_ptr<ReadAheadRows> OpenDecodedRows(const PictureFormatEntry& format, SourceInput& input,
                                               Colour background, std::uint64_t maxPixels);

} // namespace quiltor
