#include "picture/stage/DecodedRows.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <climits>

namespace quiltor {

void AllowPictureSize(std::string_view format, std::uint64_t width, std::uint64_t height,
                      std::uint64_t maxPixels) {
    // Refused before any pixel is read or any memory taken for them.
    if (width > INT_MAX || height > INT_MAX ||
        std::max<std::uint64_t>(width, 1) * std::max<std::uint64_t>(height, 1) > maxPixels) {
        throw Error(messages::PictureTooLarge(format, width, height, maxPixels));
    }
}

DecodedRows::DecodedRows(std::string_view format, std::uint64_t width, std::uint64_t height,
                         std::uint64_t maxPixels) {
    AllowPictureSize(format, width, height, maxPixels);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
}

} // namespace quiltor
