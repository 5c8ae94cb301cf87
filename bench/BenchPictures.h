#pragma once

// Large test pictures written as bitmap files, for the decoder and converter benchmarks.
#include "tests/support/BmpBuilder.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace quiltor::bench {

// The headers and colour table of a bitmap whose pixel data follow them.
inline std::string Headers(int width, int height, int bits, int compression,
                           std::uint32_t imageSize, int paletteEntries) {
    std::vector<std::uint32_t> palette;
    for (int i = 0; i < paletteEntries; ++i) {
        palette.push_back(static_cast<std::uint32_t>(i * 0x010101) ^ 0x203040);
    }
    std::string headers =
        test::BmpBuilder{.width = width,
                         .height = height,
                         .bitCount = static_cast<std::uint16_t>(bits),
                         .compression = static_cast<std::uint32_t>(compression),
                         .imageSize = imageSize,
                         .coloursUsed = static_cast<std::uint32_t>(paletteEntries),
                         .palette = palette}
            .Build();
    // The file's size, as other programs check it: the headers and the pixel data after them.
    const auto fileSize = static_cast<std::uint32_t>(headers.size() + imageSize);
    for (int i = 0; i < 4; ++i) {
        headers[2 + static_cast<std::size_t>(i)] = static_cast<char>(fileSize >> (8 * i));
    }
    return headers;
}

// An uncompressed 24-bit bitmap whose stored rows (bottom row first) fillRow(row, y) fills.
template <typename FillRow>
void Write24(const std::string& path, int width, int height, FillRow fillRow) {
    const int stride = (width * 3 + 3) / 4 * 4;
    std::string data(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), '\0');
    for (int y = 0; y < height; ++y) {
        fillRow(data.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), y);
    }
    std::ofstream(path, std::ios::binary)
        << Headers(width, height, 24, 0, static_cast<std::uint32_t>(data.size()), 0) << data;
}

// Smooth colour fields with a little grain, like a photograph: few runs of equal pixels.
inline void WritePhoto24(const std::string& path, int width, int height) {
    std::mt19937 random(1);
    Write24(path, width, height, [&](char* row, int y) {
        for (int x = 0; x < width; ++x) {
            const double u = x / 300.0;
            const double v = y / 250.0;
            const int grain = static_cast<int>(random() % 9) - 4;
            row[3 * x] = static_cast<char>(128 + 100 * std::sin(u + v) + grain);
            row[3 * x + 1] = static_cast<char>(128 + 100 * std::cos(u * 1.3 - v) + grain);
            row[3 * x + 2] = static_cast<char>(128 + 100 * std::sin(v * 0.7) + grain);
        }
    });
}

// Every pixel a colour of its own, at random: no runs at all.
inline void WriteNoise24(const std::string& path, int width, int height) {
    std::mt19937 random(3);
    Write24(path, width, height, [&](char* row, int) {
        for (int x = 0; x < 3 * width; ++x) {
            row[x] = static_cast<char>(random() & 0xFF);
        }
    });
}

// Pixel art: blocks of a few flat colours, 24 bits per pixel, many runs of equal pixels.
inline void WriteArt24(const std::string& path, int width, int height) {
    Write24(path, width, height, [&](char* row, int y) {
        for (int x = 0; x < width; ++x) {
            const int block = (x / 8 + y / 8) % 4;
            row[3 * x] = static_cast<char>(block * 60);
            row[3 * x + 1] = static_cast<char>(200 - block * 40);
            row[3 * x + 2] = static_cast<char>((x / 16) * 50);
        }
    });
}

// Uncompressed 8 bits per pixel with a full palette: diagonal bands.
inline void WritePal8(const std::string& path, int width, int height) {
    const int stride = (width + 3) / 4 * 4;
    std::string row(static_cast<std::size_t>(stride), '\0');
    std::ofstream out(path, std::ios::binary);
    out << Headers(width, height, 8, 0,
                   static_cast<std::uint32_t>(static_cast<std::uint64_t>(stride) *
                                              static_cast<std::uint64_t>(height)),
                   256);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[static_cast<std::size_t>(x)] = static_cast<char>((x + y) / 64 & 0xFF);
        }
        out << row;
    }
}

// Bands of runs of 1 to 40 pixels, encoded as RLE8.
inline void WriteRle8(const std::string& path, int width, int height) {
    std::mt19937 random(2);
    std::string data;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            const int run = std::min(width - x, 1 + static_cast<int>(random() % 40));
            data.push_back(static_cast<char>(run));
            data.push_back(static_cast<char>(random() & 0xFF));
            x += run;
        }
        data.append("\0\0", 2);
    }
    data.append("\0\1", 2);
    std::ofstream(path, std::ios::binary)
        << Headers(width, height, 8, 1, static_cast<std::uint32_t>(data.size()), 256) << data;
}

} // namespace quiltor::bench
