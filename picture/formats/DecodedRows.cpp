/*
 * Opens a picture format's row decoder and guards how much input and memory a file can make it
 * use. OpenDecodedRows first limits the input to a fixed slack, lets the format's openRows read
 * the headers, then wraps the rows in ReadAheadRows. The DecodedRows constructor refuses oversized
 * pictures, and BoundInputByPicture sets a limit that follows from the picture's size.
 * CInput::Read lets the C readers draw on the same input.
 */
#include "picture/formats/DecodedRows.h"

#include "picture/formats/FormatRows.h"
#include "picture/formats/ReadAheadRows.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Processors.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace quiltor {

void BoundInputByPicture(SourceInput& input, std::string_view refused, std::uint64_t width,
                         std::uint64_t height, unsigned bytesPerPixel) {
    input.LimitTo(
        InputAllowance(width * height, bytesPerPixel),
        Error::Because(std::string(refused), messages::MoreDataThanPicture(width, height)));
}

// With full reads, a request for 200 KiB grows file to 64, 128 and then 200 KiB. Bytes already in
// file count towards the total and are not read again.
bool HoldFirstBytes(SourceInput& input, std::string& file, std::size_t bytes) {
    constexpr std::size_t kFirstStep = 64 * 1024;
    while (file.size() < bytes) {
        const std::size_t have = file.size();
        const std::size_t want = std::min(bytes - have, std::max(have, kFirstStep));
        file.resize(have + want);
        const std::size_t got =
            input.Read(std::as_writable_bytes(std::span(file)).subspan(have, want));
        // A read may return less than asked, so the unfilled tail is cut off and the loop asks
        // again; only a read of 0 bytes means the input has ended.
        file.resize(have + got);
        if (got == 0) {
            return false;
        }
    }
    return true;
}

// The INT_MAX tests come first and keep the product within 64 bits. A zero side counts as 1, so a
// picture 0 wide and 5 high is measured as 5 pixels against maxPixels.
DecodedRows::DecodedRows(std::string_view format, std::uint64_t width, std::uint64_t height,
                         std::uint64_t maxPixels) {
    // Refused before any pixel is read or any memory taken for them.
    if (width > INT_MAX || height > INT_MAX ||
        std::max<std::uint64_t>(width, 1) * std::max<std::uint64_t>(height, 1) > maxPixels) {
        throw Error(messages::PictureTooLarge(format, width, height, maxPixels));
    }
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
}

namespace {

// QUILTOR_DECODE_AHEAD=always or never overrides the choice, for measuring it; any other value
// is refused rather than measured as if it were not set.
bool DecodeAhead(const PictureFormatEntry& format) {
    const char* setting = std::getenv("QUILTOR_DECODE_AHEAD");
    const std::string_view value = setting == nullptr ? "" : setting;
    if (value == "always") {
        return true;
    }
    if (value == "never") {
        return false;
    }
    if (!value.empty()) {
        throw Error("QUILTOR_DECODE_AHEAD takes always or never, not '" + std::string(value) + "'");
    }
    // Processors are asked about only for a format that decodes ahead. An empty setting ends up
    // here just like an unset one.
    return format.decodesAhead && AProcessorIsIdle();
}

std::unique_ptr<DecodedRows> OpenReader(const PictureFormatEntry& format, SourceInput& input,
                                        Colour background, std::uint64_t maxPixels) {
    // Until a reader knows its picture's size, its headers may take the slack alone.
    input.LimitTo(kInputSlack, Error::Because(std::string(format.refused),
                                              "more than " + std::to_string(kInputSlack >> 20) +
                                                  " MiB before its pixels"));
    return format.openRows(input, background, maxPixels);
}

} // namespace

std::unique_ptr<ReadAheadRows> OpenDecodedRows(const PictureFormatEntry& format, SourceInput& input,
                                               Colour background, std::uint64_t maxPixels) {
    // The reader opens before the setting is looked at, so a bad file is reported ahead of a bad
    // setting.
    auto rows = OpenReader(format, input, background, maxPixels);
    return std::make_unique<ReadAheadRows>(std::move(rows), DecodeAhead(format));
}

namespace formats {

std::size_t CInput::Read(void* context, unsigned char* buffer, std::size_t size) {
    auto& self = *static_cast<CInput*>(context);
    try {
        return self.input_.Read(std::span(reinterpret_cast<std::byte*>(buffer), size));
    } catch (...) {
        // An exception must not unwind through the C library's frames. It is kept here whatever
        // its type, and the C side sees only the failure value.
        self.failure_ = std::current_exception();
        return QUILTOR_INPUT_FAILED;
    }
}

} // namespace formats

} // namespace quiltor
