/*
 * Assembles a bitmap file in memory from fields that a test sets by name. Build makes the info
 * header and the tables first, because the pixel offset and the file size depend on their lengths,
 * then joins the parts in file order. The fields are not checked against each other, so
 * inconsistent files can be made too.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quiltor::test {

// Builds small bitmap files field by field, so that a test shows the one field it bends.
struct BmpBuilder {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t headerSize = 40;
    std::vector<std::uint32_t> masks{};   // written after a 40-byte header
    std::vector<std::uint32_t> palette{}; // 0x00RRGGBB entries
    std::string pixels{};                 // the pixel data as stored

    std::string Build() const {
        std::string info;
        // The 12-byte header has 16-bit sizes and ends after the bit count.
        if (headerSize == 12) {
            Put16(info, static_cast<std::uint16_t>(width));
            Put16(info, static_cast<std::uint16_t>(height));
            Put16(info, planes);
            Put16(info, bitCount);
        } else {
            Put32(info, static_cast<std::uint32_t>(width));
            Put32(info, static_cast<std::uint32_t>(height));
            Put16(info, planes);
            Put16(info, bitCount);
            Put32(info, compression);
            Put32(info, imageSize);
            Put32(info, 2835);
            Put32(info, 2835);
            Put32(info, colorsUsed);
            Put32(info, 0);
            // Cuts or zero-fills the fields to the size asked for, less the 4 bytes of the size
            // field, which is written with the file header below.
            info.resize(headerSize - 4, '\0');
        }
        std::string tables;
        for (const auto mask : masks) {
            Put32(tables, mask);
        }
        for (const auto entry : palette) {
            tables.push_back(static_cast<char>(entry & 0xFF));
            tables.push_back(static_cast<char>((entry >> 8) & 0xFF));
            tables.push_back(static_cast<char>((entry >> 16) & 0xFF));
            // Palette entries are blue, green, red, with a fourth byte except after a 12-byte
            // header.
            if (headerSize != 12) {
                tables.push_back('\0');
            }
        }
        // 14 bytes of file header and 4 of the size field come before info: with a 40-byte header
        // and no tables, 14 + 4 + 36 = 54.
        const std::uint32_t offset =
            static_cast<std::uint32_t>(14 + 4 + info.size() + tables.size());
        std::string file = "BM";
        Put32(file, static_cast<std::uint32_t>(offset + pixels.size()));
        Put32(file, 0);
        Put32(file, offset);
        Put32(file, headerSize);
        return file + info + tables + pixels;
    }

    // Low byte first, as bitmaps store numbers: 0x1234 becomes 34 12.
    static void Put16(std::string& out, std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    }
    static void Put32(std::string& out, std::uint32_t v) {
        Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
        Put16(out, static_cast<std::uint16_t>(v >> 16));
    }
};

} // namespace quiltor::test
