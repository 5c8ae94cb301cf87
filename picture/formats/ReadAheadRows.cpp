/*
 * Decodes a picture's rows on a thread of its own, a chunk at a time, and hands them out in order.
 * Filled chunks pass to the reader through ready_ and come back through spare_ to be filled again;
 * mutex_ guards both lists, and changed_ wakes whichever side waits. An exception from decoding
 * travels in its chunk. Without reading ahead there is no thread, and NextRow decodes straight
 * into one row.
 */
#include "picture/formats/ReadAheadRows.h"

#include <algorithm>

namespace quiltor {

namespace {

// About a quarter of a megabyte of pixels a chunk, and two chunks ready at most: few hand-overs
// between the threads, little memory.
constexpr int kPixelsPerChunk = 64 * 1024;
constexpr std::size_t kChunksAhead = 2;

} // namespace

// A width of 1000 gives 65 rows a chunk; one of 100000 would give 0, so at least 1 is taken.
ReadAheadRows::ReadAheadRows(std::unique_ptr<DecodedRows> rows, bool ahead)
    : rows_(std::move(rows)), width_(rows_->Width()), height_(rows_->Height()),
      rowsPerChunk_(std::max(1, kPixelsPerChunk / std::max(1, width_))) {
    // The chunks ready, the one being filled and the one being read.
    ready_.reserve(kChunksAhead);
    spare_.reserve(kChunksAhead + 2);
    if (!ahead) {
        current_.pixels.resize(static_cast<std::size_t>(width_));
        return;
    }
    decoder_ = std::thread([this] { Decode(); });
}

ReadAheadRows::~ReadAheadRows() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Joined before the members go, since the thread uses them; a chunk being filled is finished
    // first.
    if (decoder_.joinable()) {
        decoder_.join();
    }
}

// The span holds until the next call, which may overwrite or hand back its pixels.
std::span<const Colour> ReadAheadRows::NextRow() {
    if (!decoder_.joinable()) {
        rows_->NextRow(current_.pixels);
        return current_.pixels;
    }
    // A loop, because a chunk that failed at its first row has no rows: the second turn rethrows.
    // Rows decoded before a failure are given first.
    while (nextInCurrent_ >= current_.rows) {
        if (current_.failure) {
            std::rethrow_exception(current_.failure);
        }
        std::unique_lock lock(mutex_);
        if (!current_.pixels.empty()) {
            spare_.push_back(std::move(current_));
        }
        changed_.wait(lock, [this] { return !ready_.empty(); });
        current_ = std::move(ready_.front());
        ready_.erase(ready_.begin());
        nextInCurrent_ = 0;
        lock.unlock();
        changed_.notify_all();
    }
    const auto width = static_cast<std::size_t>(width_);
    return std::span<const Colour>(current_.pixels).subspan(nextInCurrent_++ * width, width);
}

void ReadAheadRows::Decode() {
    for (int y = 0; y < Height();) {
        Chunk chunk = TakeChunkToFill();
        if (chunk.pixels.empty()) {
            return; // stopping
        }
        FillChunk(chunk, y);
        const bool failed = chunk.failure != nullptr;
        {
            const std::lock_guard lock(mutex_);
            ready_.push_back(std::move(chunk));
        }
        changed_.notify_all();
        if (failed) {
            return;
        }
    }
}

// A spare chunk or a new one, once the reader has room for it; an empty one when stopping.
ReadAheadRows::Chunk ReadAheadRows::TakeChunkToFill() {
    std::unique_lock lock(mutex_);
    // Only this thread adds to ready_, so the room found here is still there after unlocking.
    changed_.wait(lock, [this] { return stopping_ || ready_.size() < kChunksAhead; });
    if (stopping_) {
        return {};
    }
    Chunk chunk;
    if (!spare_.empty()) {
        chunk = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    chunk.rows = 0;
    chunk.failure = nullptr;
    try {
        chunk.pixels.resize(static_cast<std::size_t>(rowsPerChunk_) *
                            static_cast<std::size_t>(std::max(1, Width())));
    } catch (...) {
        chunk.pixels.assign(1, 0); // not empty: it carries the failure
        chunk.failure = std::current_exception();
    }
    return chunk;
}

void ReadAheadRows::FillChunk(Chunk& chunk, int& y) {
    if (chunk.failure) {
        return;
    }
    const auto width = static_cast<std::size_t>(Width());
    try {
        // Rows are counted once decoded, so a throw at the eleventh leaves 10 to read. The
        // caller's y moves along, and the last chunk may be short.
        for (; chunk.rows < rowsPerChunk_ && y < Height(); ++chunk.rows, ++y) {
            rows_->NextRow(std::span(chunk.pixels).subspan(chunk.rows * width, width));
        }
    } catch (...) {
        chunk.failure = std::current_exception();
    }
}

} // namespace quiltor
