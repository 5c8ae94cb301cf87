/*
 * Makes a string of six characters for WriteColourHex to overwrite in place.
 */
#include "conversion/ColorToHex.h"

namespace quiltor::conversion {

std::string ColorToHex(Colour colour) {
    std::string hex(6, '0');
    WriteColourHex(colour, hex.data());
    return hex;
}

} // namespace quiltor::conversion
