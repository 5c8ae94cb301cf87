// Any bytes as RTF, repeated to about a megabyte: the reader's time and memory grow with
// the input no faster than in proportion, whatever the input repeats (runs, groups, fonts, code
// pages). libFuzzer's budgets (fuzz/run: 10 s, 2 GiB) are the check.
#include "rtf/RichText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kRepeatedSize = std::size_t{1} << 20;
    if (size == 0) {
        return 0;
    }
    const std::string_view piece(reinterpret_cast<const char*>(data), size);
    std::string rtf = "{\\rtf1\\ansi ";
    rtf.reserve(kRepeatedSize + piece.size() + 16);
    while (rtf.size() < kRepeatedSize) {
        rtf.append(piece);
    }
    rtf.push_back('}');
    quiltor::ReadRtf(rtf);
    return 0;
}
