// Decoding large bitmaps from files: the program's decoder against Qt's own image reader.
#include "bench/BenchPictures.h"
#include "picture/BitmapDecoder.h"

#include <QImageReader>
#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A 4000 x 3000 picture written once per run under the given name.
std::string Written(const char* name, void (*write)(const std::string&, int, int)) {
    const std::string path = (fs::temp_directory_path() / name).string();
    // At this width a 24-bit row takes 12000 bytes, already a multiple of four, so the photo holds
    // 36,000,000 bytes of pixel data with no padding.
    write(path, 4000, 3000);
    return path;
}

const std::string& Photo() {
    // The static is set on the first call only, so both decoders read the same file, and the
    // returned reference stays valid for the whole run.
    static const std::string path =
        Written("quiltor-bench-photo24.bmp", quiltor::bench::WritePhoto24);
    return path;
}

const std::string& Rle8() {
    static const std::string path = Written("quiltor-bench-rle8.bmp", quiltor::bench::WriteRle8);
    return path;
}

void Quiltor(benchmark::State& state, const std::string& (*file)()) {
    // Called before the loop, because the first call writes the picture and that must not be
    // timed.
    const std::string& path = file();
    for (auto _ : state) {
        // Opened anew in each pass, so that opening the file counts here as it does for the reader
        // built in each pass of Qt.
        quiltor::FileSource source(path);
        const quiltor::PixelBuffer pixels = quiltor::DecodeBitmap(source);
        benchmark::DoNotOptimize(pixels.Width());
    }
    // The rate counts bytes of the file, not decoded pixels, so an RLE8 rate compares only with
    // the other RLE8 rate.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(path)));
}

void Qt(benchmark::State& state, const std::string& (*file)()) {
    const QString path = QString::fromStdString(file());
    for (auto _ : state) {
        QImageReader reader(path, "bmp");
        const QImage image = reader.read();
        if (image.isNull()) {
            state.SkipWithError("Qt could not read the file");
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(file().c_str())));
}

BENCHMARK_CAPTURE(Quiltor, photo24_4000x3000, Photo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Qt, photo24_4000x3000, Photo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Quiltor, rle8_4000x3000, Rle8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Qt, rle8_4000x3000, Rle8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
