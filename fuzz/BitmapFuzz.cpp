// Any bytes as a bitmap file: the decoder refuses them with one of its messages or decodes them;
// it never crashes, reads out of bounds or hangs.
#include "platform/BitmapDecoder.h"
#include "platform/Error.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quiltor::MemorySource source(std::as_bytes(std::span(data, size)));
    try {
        // A smaller pixel limit than the program's keeps each run quick; the checks are the same.
        const quiltor::PixelBuffer pixels = quiltor::DecodeBitmap(source, std::uint64_t{1} << 20);
        // Every row read, so that ASan sees any bad buffer.
        std::vector<quiltor::Colour> row(static_cast<std::size_t>(pixels.Width()));
        for (int y = 0; y < pixels.Height(); ++y) {
            pixels.ReadRow(y, row);
        }
    } catch (const quiltor::Error&) {
    }
    return 0;
}
