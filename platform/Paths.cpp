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

} // namespace quiltor
