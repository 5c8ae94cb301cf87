// Any bytes as RTF: the reader never crashes, hangs or grows without bound, and what it reads
// the writer writes back so that it reads the same again.
#include "rtf/RichText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view rtf(reinterpret_cast<const char*>(data), size);
    const quiltor::RichDocument document = quiltor::ReadRtf(rtf);
    if (!(quiltor::ReadRtf(quiltor::WriteRtf(document)) == document)) {
        __builtin_trap();
    }
    return 0;
}
