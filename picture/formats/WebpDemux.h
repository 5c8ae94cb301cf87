#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quiltor::formats {

// The bytes of an animated WebP up to the end of its first frame, as a file of that one frame:
// what browsers show of an animation is its first frame, and the frames after it need not be
// read. Raises "WebP image is not valid (not enough data)" when no frame ends within the bytes.
std::string FirstFrameFile(std::span<const std::byte> file);

// Draws the first frame of an animated WebP on its canvas, width x height RGBA bytes, not
// premultiplied, through libwebpdemux, loaded the first time an animation is read. Raises
// "WebP image is not valid" with the reason.
void DecodeFirstFrame(std::span<const std::byte> file, std::uint8_t* rgba, int width, int height);

// The ICC profile of a WebP's ICCP chunk, read through libwebpdemux; empty where there is none.
std::string IccProfile(std::span<const std::byte> file);

} // namespace quiltor::formats
