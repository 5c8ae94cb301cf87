// Any bytes as a bitmap file: the decoder refuses them with one of its messages or decodes them;
// it never crashes, reads out of bounds or hangs.
#include "platform/BitmapDecoder.h"
#include "platform/Error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quiltor::MemorySource source(std::as_bytes(std::span(data, size)));
    try {
        // A smaller pixel limit than the program's keeps each run quick; the checks are the same.
        const quiltor::PixelBuffer pixels = quiltor::DecodeBitmap(source, std::uint64_t{1} << 22);
        volatile quiltor::Colour sink = 0;
        for (int y = 0; y < pixels.Height(); ++y) {
            for (const quiltor::Colour c : pixels.Row(y)) {
                sink = sink ^ c; // touches every pixel, so ASan sees any bad buffer
            }
        }
    } catch (const quiltor::Error&) {
    }
    return 0;
}
