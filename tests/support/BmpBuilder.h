#pragma once

#include "platform/LittleEndian.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quiltor::test {

// Builds bitmap files field by field, so that a test shows the one field it bends; the tests and
// the benchmarks make every bitmap they need with it.
struct BmpBuilder {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t headerSize = 40;
    std::vector<std::uint32_t> masks{};   // written after a 40-byte header
    std::vector<std::uint32_t> palette{}; // 0x00RRGGBB entries
    std::string pixels{};                 // the pixel data as stored

    std::string Build() const {
        std::string info;
        if (headerSize == 12) {
            le::AppendU16(info, static_cast<std::uint16_t>(width));
            le::AppendU16(info, static_cast<std::uint16_t>(height));
            le::AppendU16(info, planes);
            le::AppendU16(info, bitCount);
        } else {
            le::AppendU32(info, static_cast<std::uint32_t>(width));
            le::AppendU32(info, static_cast<std::uint32_t>(height));
            le::AppendU16(info, planes);
            le::AppendU16(info, bitCount);
            le::AppendU32(info, compression);
            le::AppendU32(info, imageSize);
            le::AppendU32(info, 2835);
            le::AppendU32(info, 2835);
            le::AppendU32(info, coloursUsed);
            le::AppendU32(info, 0);
            info.resize(headerSize - 4, '\0');
        }
        std::string tables;
        for (const auto mask : masks) {
            le::AppendU32(tables, mask);
        }
        for (const auto entry : palette) {
            tables.push_back(static_cast<char>(entry & 0xFF));
            tables.push_back(static_cast<char>((entry >> 8) & 0xFF));
            tables.push_back(static_cast<char>((entry >> 16) & 0xFF));
            if (headerSize != 12) {
                tables.push_back('\0');
            }
        }
        const std::uint32_t offset =
            static_cast<std::uint32_t>(14 + 4 + info.size() + tables.size());
        std::string file = "BM";
        le::AppendU32(file, static_cast<std::uint32_t>(offset + pixels.size()));
        le::AppendU32(file, 0);
        le::AppendU32(file, offset);
        le::AppendU32(file, headerSize);
        return file + info + tables + pixels;
    }

    // An uncompressed 24-bit bitmap of rows of colours (0xRRGGBB), top row first, stored bottom
    // row first as usual.
    static std::string Rows24(const std::vector<std::vector<std::uint32_t>>& rows) {
        BmpBuilder bmp{.width = static_cast<std::int32_t>(rows.empty() ? 0 : rows.front().size()),
                       .height = static_cast<std::int32_t>(rows.size())};
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            std::string stored;
            for (const std::uint32_t rgb : *row) {
                stored += {static_cast<char>(rgb & 0xFF), static_cast<char>(rgb >> 8 & 0xFF),
                           static_cast<char>(rgb >> 16 & 0xFF)};
            }
            stored.resize((stored.size() + 3) / 4 * 4, '\0');
            bmp.pixels += stored;
        }
        return bmp.Build();
    }
};

} // namespace quiltor::test
