/*
 * Feeds picture bytes to the format readers while bounding what a file can cost. HoldFirstBytes
 * gathers a prefix in memory, the two BoundInput functions set the input's limit from a known size
 * or from the largest allowed, and CInput::Read carries bytes to a C reader, keeping an exception
 * as a value.
 */
#include "picture/formats/ReaderInput.h"

#include "platform/Messages.h"

#include <algorithm>
#include <span>

namespace quiltor::formats {

bool HoldFirstBytes(SourceInput& input, std::string& file, std::size_t bytes) {
    constexpr std::size_t kFirstStep = 64 * 1024;
    while (file.size() < bytes) {
        const std::size_t have = file.size();
        // Asked for 200 KiB of an empty string, full reads take 64, 64 and then 72 KiB.
        const std::size_t want = std::min(bytes - have, std::max(have, kFirstStep));
        file.resize(have + want);
        const std::size_t got =
            input.Read(std::as_writable_bytes(std::span(file)).subspan(have, want));
        // A short read is trimmed to what came and the loop asks again; a read of nothing ends it,
        // with the bytes so far kept in file.
        file.resize(have + got);
        if (got == 0) {
            return false;
        }
    }
    return true;
}

void BoundInputByPicture(SourceInput& input, std::string_view refused, std::uint64_t width,
                         std::uint64_t height, unsigned bytesPerPixel) {
    input.LimitTo(
        InputAllowance(width * height, bytesPerPixel),
        Error::Because(std::string(refused), messages::MoreDataThanPicture(width, height)));
}

void BoundInputByLimit(SourceInput& input, std::string_view refused, std::uint64_t maxPixels,
                       unsigned bytesPerPixel) {
    input.LimitTo(InputAllowance(maxPixels, bytesPerPixel),
                  Error::Because(std::string(refused), "more data than any picture allowed needs"));
}

std::size_t CInput::Read(void* context, unsigned char* buffer, std::size_t size) {
    auto& self = *static_cast<CInput*>(context);
    try {
        return self.input_.Read(std::span(reinterpret_cast<std::byte*>(buffer), size));
    } catch (...) {
        self.failure_ = std::current_exception();
        return QUILTOR_INPUT_FAILED;
    }
}

} // namespace quiltor::formats
