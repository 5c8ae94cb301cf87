#include "platform/Error.h"

namespace quiltor {

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // Compared as an unsigned byte: the first byte of a UTF-8 sequence is above 127, so a
    // message ending in any non-ASCII character gains the stop just as a letter would.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

} // namespace quiltor
