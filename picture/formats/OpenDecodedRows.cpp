// A picture of a format read through a library, from its file to the rows the page shows: the
// reader says what its pixels are, the stage shows them, a thread decodes ahead where it pays.
#include "picture/formats/ReadAheadRows.h"
#include "picture/formats/ReaderInput.h"
#include "picture/stage/ShownRows.h"
#include "platform/Error.h"
#include "platform/Processors.h"

#include <cstdlib>

namespace quiltor {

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
    return format.decodesAhead && AProcessorIsIdle();
}

} // namespace

std::unique_ptr<ReadAheadRows> OpenDecodedRows(const PictureFormatEntry& format, SourceInput& input,
                                               Colour background, std::uint64_t maxPixels) {
    // Until a reader knows its picture's size, its headers may take the slack alone, or what the
    // reader allows itself.
    input.LimitTo(kInputSlack, Error::Because(std::string(format.refused),
                                              "more than " + std::to_string(kInputSlack >> 20) +
                                                  " MiB before its pixels"));
    auto stored = format.read(input, maxPixels);
    const PictureHeader& header = stored->Header();
    AllowPictureSize(format.name, header.width, header.height, maxPixels);
    formats::BoundInputByPicture(input, format.refused, header.width, header.height,
                                 format.bytesPerPixel);
    auto shown = ShowPicture(std::move(stored), format.name, background, maxPixels);
    return std::make_unique<ReadAheadRows>(std::move(shown), DecodeAhead(format));
}

} // namespace quiltor
