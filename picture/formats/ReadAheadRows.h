#pragma once

#include "picture/formats/DecodedRows.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quiltor {

// Decodes the rows of a picture on a thread of its own, a few rows ahead of the reader, so that
// decoding and writing the page take the time of the slower of them instead of both together.
// A failure reaches the reader at the row where it happened.
class ReadAheadRows final : public DecodedRows {
public:
    explicit ReadAheadRows(std::unique_ptr<DecodedRows> rows);
    ~ReadAheadRows() override;
    ReadAheadRows(const ReadAheadRows&) = delete;
    ReadAheadRows& operator=(const ReadAheadRows&) = delete;

    void NextRow(std::span<Colour> row) override;

private:
    // Rows decoded together, and what stopped the decoding after them, if anything did.
    struct Chunk {
        std::vector<Colour> pixels;
        int rows = 0;
        std::exception_ptr failure;
    };

    void Decode();
    Chunk TakeChunkToFill();
    void FillChunk(Chunk& chunk, int& y);

    std::unique_ptr<DecodedRows> rows_;
    int rowsPerChunk_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> ready_;
    std::vector<Chunk> spare_;
    bool stopping_ = false;
    Chunk current_;
    int nextInCurrent_ = 0;
    std::thread decoder_;
};

} // namespace quiltor
