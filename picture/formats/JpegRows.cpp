// JPEG through libjpeg-turbo (JpegReader.c).
#include "picture/formats/ExifOrientation.h"
#include "picture/formats/LibraryPicture.h"
#include "picture/formats/Readers.h"
#include "platform/Messages.h"

namespace quiltor::formats {

namespace {

void DescribeJpeg(const quiltor_jpeg* reader, PictureHeader& header) {
    // CMYK is asked first, and a picture that is neither CMYK nor grey counts as RGB, since its
    // rows come out as RGBA.
    header.channels = quiltor_jpeg_is_cmyk(reader)   ? Channels::Cmyk
                      : quiltor_jpeg_is_grey(reader) ? Channels::Grey
                                                     : Channels::Rgb;
    const unsigned char* exif = nullptr;
    // A size of 0 means there is no EXIF block, and the header keeps the orientation it had.
    if (const std::size_t size = quiltor_jpeg_exif(reader, &exif); size > 0) {
        header.orientation = ExifOrientation(std::as_bytes(std::span(exif, size)));
    }
    const unsigned char* icc = nullptr;
    if (const std::size_t size = quiltor_jpeg_icc(reader, &icc); size > 0) {
        // Copied, because the profile's bytes belong to the reader and are freed when it is
        // closed.
        header.colours.icc.assign(reinterpret_cast<const char*>(icc), size);
    }
}

// The C functions that OpenLibraryPicture is given for a JPEG, with the message for a refused
// file.
constexpr CReader<quiltor_jpeg> kJpeg{.refused = messages::kJpegNotValid,
                                      .open = quiltor_jpeg_open,
                                      .start = quiltor_jpeg_start,
                                      .row = quiltor_jpeg_row,
                                      .close = quiltor_jpeg_close,
                                      .describe = DescribeJpeg};

} // namespace

std::unique_ptr<StoredPicture> ReadJpeg(SourceInput& input, std::uint64_t) {
    return OpenLibraryPicture(kJpeg, input);
}

} // namespace quiltor::formats
