#pragma once

#include "picture/stage/StoredPicture.h"
#include "platform/SourceInput.h"

#include <cstdint>
#include <memory>

// The reader of each format read through a library, for the table of formats: each reads its
// picture's header from the input and says what its pixels are.
namespace quiltor::formats {

std::unique_ptr<StoredPicture> ReadPng(SourceInput& input, std::uint64_t maxPixels);
std::unique_ptr<StoredPicture> ReadJpeg(SourceInput& input, std::uint64_t maxPixels);
std::unique_ptr<StoredPicture> ReadGif(SourceInput& input, std::uint64_t maxPixels);
std::unique_ptr<StoredPicture> ReadWebp(SourceInput& input, std::uint64_t maxPixels);
std::unique_ptr<StoredPicture> ReadAvif(SourceInput& input, std::uint64_t maxPixels);
std::unique_ptr<StoredPicture> ReadHeic(SourceInput& input, std::uint64_t maxPixels);
std::unique_ptr<StoredPicture> ReadTiff(SourceInput& input, std::uint64_t maxPixels);
std::unique_ptr<StoredPicture> ReadJxl(SourceInput& input, std::uint64_t maxPixels);

// The most bytes of file a pixel can take in each format, besides the headers' slack.
// 16-bit RGBA rows with their filters and chunks.
inline constexpr unsigned kPngBytesPerPixel = 16;
// A JPEG's scans at the worst quality.
inline constexpr unsigned kJpegBytesPerPixel = 16;
// Codes of 12 bits and the blocks around them, with room to spare.
inline constexpr unsigned kGifBytesPerPixel = 4;
// Lossless at its worst, with room to spare.
inline constexpr unsigned kWebpBytesPerPixel = 8;
// What AV1 and HEVC keep of a picture at their best quality, with room to spare.
inline constexpr unsigned kHeifBytesPerPixel = 2;
// 16-bit RGBA without compression.
inline constexpr unsigned kTiffBytesPerPixel = 8;
// 16-bit RGBA stored without compression, as lossless coding of noise nearly is.
inline constexpr unsigned kJxlBytesPerPixel = 8;

} // namespace quiltor::formats
