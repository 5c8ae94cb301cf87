/*
 * Cuts names and extensions out of paths as views into the caller's string, picks the temporary
 * folder and escapes control characters for messages.
 */
#include "platform/Paths.h"

#include <cstdlib>

namespace quiltor {

namespace {
constexpr std::string_view kDelimiters = "\\:/";
constexpr std::string_view kDelimitersAndDot = "\\:/.";
} // namespace

std::string_view ExtractFileName(std::string_view path) {
    const auto last = path.find_last_of(kDelimiters);
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string_view ExtractFileExt(std::string_view path) {
    // Whichever of the four characters comes last decides: "a.b/c" ends its search at "/" and has
    // no extension, while "c.tar.gz" gives ".gz".
    const auto last = path.find_last_of(kDelimitersAndDot);
    if (last == std::string_view::npos || path[last] != '.') {
        return {};
    }
    return path.substr(last);
}

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

std::string PrintablePath(std::string_view path) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string printable;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared unsigned, the bytes of UTF-8 letters lie above 0x20 and pass unchanged.
        if (byte >= 0x20 && byte != 0x7F) {
            printable += c;
        } else if (c == '\n' || c == '\t' || c == '\r') {
            printable += c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r";
        } else {
            // Byte 0x1B becomes \x1b.
            printable += std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 0xF];
        }
    }
    return printable;
}

} // namespace quiltor
