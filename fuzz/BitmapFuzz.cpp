// Any bytes as a bitmap file: the decoder refuses them with one of its messages or decodes them;
// it never crashes, reads out of bounds or hangs. Rows read straight from the file, where a
// bitmap allows it, are the rows decoded, and a file is refused the same way by both.
#include "fuzz/AllRows.h"
#include "picture/BitmapDecoder.h"
#include "picture/BmpRowReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A smaller pixel limit than the program's keeps each run quick; the checks are the same.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quiltor::MemorySource source(std::as_bytes(std::span(data, size)));
    std::string decodedRefusal;
    const auto decoded = quiltor::fuzz::AllRows(
        [&] { return quiltor::DecodeBitmap(source, kMaxPixels); }, decodedRefusal);
    std::string readRefusal;
    const auto read = quiltor::fuzz::AllRows(
        [&] { return quiltor::BitmapRows(source, kMaxPixels); }, readRefusal);
    if (read != decoded || readRefusal != decodedRefusal) {
        __builtin_trap();
    }
    return 0;
}
