#include "document/LineStats.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace quiltor::document {

namespace {

// A line is read with at most this many characters.
constexpr std::uint64_t kMaxLineLength = 4096;
// Each line is followed by CR LF.
constexpr std::uint64_t kLineBreak = 2;
// No line between two breaks inside a block is longer than the characters read of a line.
constexpr std::size_t kBlock = kMaxLineLength;

bool IsBreak(char c) {
    return c == '\n' || c == '\r';
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Characters, not bytes: every byte but a UTF-8 continuation byte starts one.
std::uint64_t Characters(std::string_view utf8) {
    return static_cast<std::uint64_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return !IsContinuation(c); }));
}

// Counts of bytes of a stretch, sixteen bytes at a time: each byte of a vector is a counter.
struct ByteCounts {
    std::uint64_t breaks = 0; // CR and LF bytes
    std::uint64_t returns = 0;
    std::uint64_t continuations = 0;

    void Add(std::string_view bytes);
};

// Sixteen byte counters at once, in the vector registers GCC and Clang offer on every target.
using Lanes = std::uint8_t __attribute__((vector_size(16)));

std::uint64_t Sum(Lanes counters) {
    std::uint64_t sum = 0;
    for (int i = 0; i < 16; ++i) {
        sum += counters[i];
    }
    return sum;
}

void ByteCounts::Add(std::string_view bytes) {
    // A byte counter takes at most 255 steps.
    constexpr std::size_t kSteps = 255;
    std::size_t i = 0;
    while (bytes.size() - i >= sizeof(Lanes)) {
        Lanes lf{};
        Lanes cr{};
        Lanes cont{};
        for (std::size_t n = 0; n < kSteps && bytes.size() - i >= sizeof(Lanes);
             ++n, i += sizeof(Lanes)) {
            Lanes v;
            std::memcpy(&v, bytes.data() + i, sizeof(Lanes));
            // A comparison gives 0xFF where it holds: subtracting counts one.
            lf -= v == '\n';
            cr -= v == '\r';
            cont -= (v & 0xC0) == 0x80;
        }
        breaks += Sum(lf) + Sum(cr);
        returns += Sum(cr);
        continuations += Sum(cont);
    }
    for (; i < bytes.size(); ++i) {
        breaks += IsBreak(bytes[i]);
        returns += bytes[i] == '\r';
        continuations += IsContinuation(bytes[i]);
    }
}

std::uint64_t CrLfPairs(std::string_view text) {
    std::uint64_t pairs = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        pairs += text[i] == '\r' && text[i + 1] == '\n';
    }
    return pairs;
}

} // namespace

void LineStats::Add(std::string_view line) {
    ++count;
    textLength += std::min(Characters(line), kMaxLineLength) + kLineBreak;
}

void LineCounter::Add(std::string_view piece) {
    for (std::size_t start = 0; start < piece.size(); start += kBlock) {
        AddBlock(piece.substr(start, kBlock));
    }
}

void LineCounter::EndLine(std::uint64_t characters) {
    ++stats_.count;
    stats_.textLength += std::min(characters, kMaxLineLength) + kLineBreak;
}

void LineCounter::AddBlock(std::string_view block) {
    if (afterReturn_ && block.front() == '\n') {
        block.remove_prefix(1);
    }
    afterReturn_ = false;
    const auto first = std::find_if(block.begin(), block.end(), IsBreak);
    if (first == block.end()) {
        open_ += Characters(block);
        lineOpen_ = lineOpen_ || !block.empty();
        return;
    }
    const auto firstAt = static_cast<std::size_t>(first - block.begin());
    const std::size_t lastAt =
        block.size() - 1 -
        static_cast<std::size_t>(std::find_if(block.rbegin(), block.rend(), IsBreak) -
                                 block.rbegin());
    // The line that ran into the block ends at its first break; the lines between its first and
    // its last break are all inside it.
    EndLine(open_ + Characters(block.substr(0, firstAt)));
    const std::string_view inside = block.substr(firstAt + 1, lastAt - firstAt);
    ByteCounts counts;
    counts.Add(inside);
    const std::uint64_t pairs = counts.returns > 0 || block[firstAt] == '\r'
                                    ? CrLfPairs(block.substr(firstAt, lastAt - firstAt + 1))
                                    : 0;
    const std::uint64_t lines = counts.breaks - pairs;
    stats_.count += lines;
    stats_.textLength += inside.size() - counts.continuations - counts.breaks + kLineBreak * lines;
    const std::string_view tail = block.substr(lastAt + 1);
    open_ = Characters(tail);
    lineOpen_ = !tail.empty();
    afterReturn_ = tail.empty() && block[lastAt] == '\r';
}

LineStats LineCounter::Stats() const {
    LineStats stats = stats_;
    if (lineOpen_) {
        ++stats.count;
        stats.textLength += std::min(open_, kMaxLineLength) + kLineBreak;
    }
    return stats;
}

LineStats CountLines(std::string_view utf8) {
    LineCounter counter;
    counter.Add(utf8);
    return counter.Stats();
}

} // namespace quiltor::document
