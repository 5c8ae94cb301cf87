// Any bytes as a picture of one format, QUILTOR_FUZZ_FORMAT (built once for each): its reader
// gives every row or refuses with the program's error, within a pixel limit, and no jump of the
// library passes over the reader's C++ frames.
#include "picture/formats/ReadAheadRows.h"
#include "platform/Error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 20;
    quiltor::MemorySource source(std::as_bytes(std::span(data, size)));
    quiltor::SourceInput input(source);
    try {
        const auto rows = quiltor::OpenDecodedRows(quiltor::ImageFormat::QUILTOR_FUZZ_FORMAT, input,
                                                   0xFFFFFF, kMaxPixels);
        for (int y = 0; y < rows->Height(); ++y) {
            rows->NextRow();
        }
    } catch (const quiltor::Error&) {
    }
    return 0;
}
