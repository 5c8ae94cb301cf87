// The table writers over an in-memory picture, both ways they write: a line at a time (the
// window's pane) against the floor of appending the same lines of precomputed text to a string,
// and in bulk as saved (the converter) against the floor of copying the same bytes into the
// same room.
#include "conversion/TableWriters.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

using quiltor::Colour;
using namespace quiltor::conversion;

// A picture in memory, and the document as lines or as saved text, whichever way it is handed.
class MemoryTarget final : public TableTarget, public SavedTextTarget {
public:
    MemoryTarget(int width, int height, bool noise)
        : width_(width), height_(height),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0x336699) {
        if (noise) {
            std::mt19937 random(42);
            for (auto& pixel : pixels_) {
                pixel = random() & 0xFFFFFFu;
            }
        }
    }
    int PictureWidth() const override { return width_; }
    int PictureHeight() const override { return height_; }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + firstColumn,
                    out.size(), out.begin());
    }
    void AddLine(std::string_view line) override {
        text.append(line);
        text.push_back('\n');
        lineEnds.push_back(text.size());
    }
    // The saved text goes into one room, reused, as the converter's buffer is between writes.
    std::span<char> TextSpace(std::size_t atLeast) override {
        if (room.size() < atLeast) {
            room.resize(atLeast);
        }
        return room;
    }
    void TextDone(std::size_t bytes) override { saved += bytes; }
    void ColumnProgress(int value) override { column = value; }
    void RowProgress(int value) override { row = value; }
    std::string TopRowText() override { return "__"; }
    void Finished() override {}

    void Reset() {
        text.clear();
        lineEnds.clear();
        saved = 0;
    }

    std::vector<char> room;
    std::size_t saved = 0;

    std::string text;
    std::vector<std::size_t> lineEnds;
    int column = 0;
    int row = 0;

private:
    int width_;
    int height_;
    std::vector<Colour> pixels_;
};

// A writer, a line at a time (Target TableTarget) or in bulk as saved (SavedTextTarget).
template <typename Target, bool Compressed, bool Noise> void BM_Writer(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    MemoryTarget target(side, side, Noise);
    Target& as = target;
    // One untimed run first, so that the timed ones reuse the text's memory as the floor does.
    MakePlainTable(as, {});
    for (auto _ : state) {
        target.Reset();
        if constexpr (Compressed) {
            MakeCompressedTable(as, {});
        } else {
            MakePlainTable(as, {});
        }
        benchmark::DoNotOptimize(target.text.data());
        benchmark::DoNotOptimize(target.room.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(target.text.size() + target.saved));
    if (!target.lineEnds.empty()) {
        state.counters["lines"] = static_cast<double>(target.lineEnds.size());
    }
}

// As many bytes as the plain page of noise, copied into the room a quarter megabyte at a time,
// as the writers are given it, from a quarter megabyte of that page ready in memory.
void BM_SavedFloor(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    MemoryTarget source(side, side, true);
    MakePlainTable(static_cast<SavedTextTarget&>(source), {});
    const std::size_t pageSize = source.saved;
    std::vector<char> room(std::size_t{256} << 10);
    const std::vector<char> ready(
        source.room.begin(), source.room.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(room.size(), source.room.size())));
    for (auto _ : state) {
        for (std::size_t at = 0; at < pageSize; at += ready.size()) {
            const std::size_t n = std::min(ready.size(), pageSize - at);
            std::copy_n(ready.begin(), n, room.begin());
            benchmark::DoNotOptimize(room.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(pageSize));
}

// The same lines the plain writer makes, already in memory, appended one by one to a string
// whose capacity is kept between iterations, as the writer's target does.
template <bool Noise> void BM_AppendFloor(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    MemoryTarget source(side, side, Noise);
    MakePlainTable(static_cast<TableTarget&>(source), {});
    const std::string& all = source.text;
    std::string text;
    std::vector<std::size_t> lineEnds;
    const auto appendAll = [&] {
        text.clear();
        lineEnds.clear();
        std::size_t start = 0;
        for (const std::size_t end : source.lineEnds) {
            text.append(std::string_view(all).substr(start, end - start));
            lineEnds.push_back(text.size());
            start = end;
        }
    };
    appendAll(); // untimed, like the writers' first run
    for (auto _ : state) {
        appendAll();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_AppendFloor<true>)
    ->Name("AppendFloor/noise")
    ->Arg(64)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writer<TableTarget, false, true>)
    ->Name("Plain/noise")
    ->Arg(64)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writer<TableTarget, false, false>)
    ->Name("Plain/flat")
    ->Arg(64)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writer<TableTarget, true, true>)
    ->Name("Compressed/noise")
    ->Arg(64)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writer<TableTarget, true, false>)
    ->Name("Compressed/flat")
    ->Arg(64)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavedFloor)
    ->Name("SavedFloor/noise")
    ->Arg(64)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writer<SavedTextTarget, false, true>)
    ->Name("SavedPlain/noise")
    ->Arg(64)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writer<SavedTextTarget, true, true>)
    ->Name("SavedCompressed/noise")
    ->Arg(64)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
