// Any bytes as a bitmap file, decoded under the program's own pixel limit: a few bytes can
// declare a quarter of a billion pixels, so what only size brings (buffers sized from the
// header, loops over rows the file does not hold) is reached. A slice of the first, middle and
// last rows is read, so that a run costs what the file holds, not what it declares.
#include "picture/BitmapDecoder.h"
#include "platform/Error.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quiltor::MemorySource source(std::as_bytes(std::span(data, size)));
    try {
        const quiltor::PixelBuffer pixels = quiltor::DecodeBitmap(source);
        std::array<quiltor::Colour, 4096> slice{};
        const int width = pixels.Width();
        const int height = pixels.Height();
        const auto count = static_cast<std::size_t>(std::min<int>(width, slice.size()));
        for (const int y : {0, height / 2, height - 1}) {
            if (y < 0 || y >= height) {
                continue;
            }
            pixels.ReadRow(y, 0, std::span(slice).first(count));
            pixels.ReadRow(y, width - static_cast<int>(count), std::span(slice).first(count));
        }
    } catch (const quiltor::Error&) {
    }
    return 0;
}
