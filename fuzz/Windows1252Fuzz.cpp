// Any bytes as UTF-8 document text: the 8-bit writer ends every line with CR LF, writes plain
// ASCII without line breaks unchanged, and what it writes, read back as windows-1252, it writes
// again byte for byte.
#include "platform/Windows1252.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string out;
    quiltor::AppendDocumentText(text, out);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        const bool lineEndOk = (c != '\r' || (i + 1 < out.size() && out[i + 1] == '\n')) &&
                               (c != '\n' || (i > 0 && out[i - 1] == '\r'));
        if (!lineEndOk) {
            __builtin_trap();
        }
    }
    std::string readBack;
    for (const char c : out) {
        quiltor::AppendUtf8(quiltor::FromWindows1252(static_cast<unsigned char>(c)), readBack);
    }
    std::string again;
    quiltor::AppendDocumentText(readBack, again);
    if (again != out) {
        __builtin_trap();
    }
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '\r' && c != '\n';
    });
    if (plain && out != text) {
        __builtin_trap();
    }
    return 0;
}
