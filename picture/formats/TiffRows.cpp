// TIFF through libtiff, loaded the first time a TIFF is read: the file is held whole, since its
// parts may lie anywhere in it, and its picture is drawn whole by libtiff's RGBA reader, which
// knows every kind of TIFF a scanner or an editor writes and flips it as its orientation tag
// says (one that also swaps the sides is turned as an EXIF orientation is); its ICC profile brings
// its colours to sRGB.
#include "picture/formats/FormatRows.h"
#include "picture/formats/OrientedRows.h"
#include "picture/formats/SrgbTransform.h"
#include "platform/Error.h"
#include "platform/LoadedLibrary.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <tiffio.h>
#include <vector>

namespace quiltor::formats {

namespace {

struct Libtiff {
    decltype(&TIFFOpenOptionsAlloc) newOptions;
    decltype(&TIFFOpenOptionsFree) freeOptions;
    decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) limitAlloc;
    decltype(&TIFFOpenOptionsSetErrorHandlerExtR) onError;
    decltype(&TIFFOpenOptionsSetWarningHandlerExtR) onWarning;
    decltype(&TIFFClientOpenExt) open;
    decltype(&TIFFClose) close;
    decltype(&TIFFGetField) field;
    decltype(&TIFFReadRGBAImageOriented) readRgba;
};

const Libtiff& LoadLibtiff() {
    static const Libtiff functions = [] {
        const LoadedLibrary library(QUILTOR_TIFF_SONAME, "Cannot load the TIFF reader");
        return Libtiff{
            .newOptions = library.Get<decltype(&TIFFOpenOptionsAlloc)>("TIFFOpenOptionsAlloc"),
            .freeOptions = library.Get<decltype(&TIFFOpenOptionsFree)>("TIFFOpenOptionsFree"),
            .limitAlloc = library.Get<decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc)>(
                "TIFFOpenOptionsSetMaxSingleMemAlloc"),
            .onError = library.Get<decltype(&TIFFOpenOptionsSetErrorHandlerExtR)>(
                "TIFFOpenOptionsSetErrorHandlerExtR"),
            .onWarning = library.Get<decltype(&TIFFOpenOptionsSetWarningHandlerExtR)>(
                "TIFFOpenOptionsSetWarningHandlerExtR"),
            .open = library.Get<decltype(&TIFFClientOpenExt)>("TIFFClientOpenExt"),
            .close = library.Get<decltype(&TIFFClose)>("TIFFClose"),
            .field = library.Get<decltype(&TIFFGetField)>("TIFFGetField"),
            .readRgba =
                library.Get<decltype(&TIFFReadRGBAImageOriented)>("TIFFReadRGBAImageOriented")};
    }();
    return functions;
}

// The most bytes of file a pixel takes: 16-bit RGBA without compression.
constexpr unsigned kBytesPerPixel = 8;

// The held file as libtiff reads it: from memory, never written.
struct HeldFile {
    const std::string& bytes;
    toff_t at = 0;
    std::string reason; // libtiff's first error
};

tmsize_t ReadHeld(thandle_t handle, void* out, tmsize_t size) {
    auto& file = *static_cast<HeldFile*>(handle);
    if (size < 0 || file.at >= file.bytes.size()) {
        return 0;
    }
    const auto count = static_cast<std::size_t>(
        std::min<toff_t>(static_cast<toff_t>(size), file.bytes.size() - file.at));
    std::memcpy(out, file.bytes.data() + file.at, count);
    file.at += count;
    return static_cast<tmsize_t>(count);
}
tmsize_t WriteNothing(thandle_t, void*, tmsize_t) {
    return 0;
}
toff_t SeekHeld(thandle_t handle, toff_t offset, int whence) {
    auto& file = *static_cast<HeldFile*>(handle);
    const toff_t from = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.bytes.size() : 0;
    if (offset > std::numeric_limits<toff_t>::max() - from) {
        return static_cast<toff_t>(-1);
    }
    file.at = from + offset;
    return file.at;
}
int CloseHeld(thandle_t) {
    return 0;
}
toff_t SizeOfHeld(thandle_t handle) {
    return static_cast<HeldFile*>(handle)->bytes.size();
}
int MapNothing(thandle_t, void**, toff_t*) {
    return 0;
}
void UnmapNothing(thandle_t, void*, toff_t) {}

int KeepFirstError(TIFF*, void* data, const char*, const char* format, va_list arguments) {
    auto& file = *static_cast<HeldFile*>(data);
    if (file.reason.empty()) {
        char reason[512];
        std::vsnprintf(reason, sizeof reason, format, arguments);
        file.reason = reason;
    }
    return 1; // handled: nothing is printed
}
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

class TiffRows final : public DecodedRows {
public:
    // Drawn as orientation asks: the picture as it shows, or, asked in the file's own
    // orientation, as it is stored.
    TiffRows(TIFF* tiff, HeldFile& file, std::uint32_t width, std::uint32_t height, int orientation,
             Colour background, std::uint64_t maxPixels)
        : DecodedRows("TIFF", width, height, maxPixels), background_(background) {
        const Libtiff& libtiff = LoadLibtiff();
        rgba_.resize(static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()));
        if (libtiff.readRgba(tiff, width, height, rgba_.data(), orientation, 0) == 0) {
            throw Error::Because(std::string(messages::kTiffNotValid),
                                 file.reason.empty() ? "no picture" : file.reason);
        }
        std::uint32_t size = 0;
        void* icc = nullptr;
        if (libtiff.field(tiff, TIFFTAG_ICCPROFILE, &size, &icc) != 0 && icc != nullptr &&
            size > 0) {
            if (const auto toSrgb = SrgbTransform::FromIcc(
                    std::as_bytes(std::span(static_cast<const std::byte*>(icc), size)))) {
                toSrgb->Apply(reinterpret_cast<std::uint8_t*>(rgba_.data()), rgba_.size());
            }
        }
    }

    // libtiff's pixels are words with red in the low byte: RGBA bytes in memory, here as there.
    void NextRow(std::span<Colour> row) override {
        static_assert(std::endian::native == std::endian::little);
        RgbaToColours(reinterpret_cast<const std::uint8_t*>(rgba_.data() +
                                                            static_cast<std::size_t>(next_++) *
                                                                static_cast<std::size_t>(Width())),
                      row, background_);
    }

private:
    Colour background_;
    std::vector<std::uint32_t> rgba_;
    int next_ = 0;
};

} // namespace

std::unique_ptr<DecodedRows> OpenTiffRows(SourceInput& input, Colour background,
                                          std::uint64_t maxPixels) {
    input.LimitTo(InputAllowance(maxPixels, kBytesPerPixel),
                  Error::Because(std::string(messages::kTiffNotValid),
                                 "more data than any picture allowed needs"));
    std::string bytes;
    HoldFirstBytes(input, bytes, std::numeric_limits<std::size_t>::max());
    const Libtiff& libtiff = LoadLibtiff();
    HeldFile file{.bytes = bytes, .at = 0, .reason = {}};
    const std::unique_ptr<TIFFOpenOptions, decltype(libtiff.freeOptions)> options(
        libtiff.newOptions(), libtiff.freeOptions);
    if (!options) {
        throw Error::Because(std::string(messages::kTiffNotValid), "out of memory");
    }
    // No single allocation larger than the largest picture allowed takes, so that a tag's count
    // alone cannot take the memory.
    libtiff.limitAlloc(options.get(), static_cast<tmsize_t>(std::min<std::uint64_t>(
                                          maxPixels * 4 + (std::uint64_t{16} << 20),
                                          std::numeric_limits<tmsize_t>::max())));
    libtiff.onError(options.get(), KeepFirstError, &file);
    libtiff.onWarning(options.get(), IgnoreWarning, nullptr);
    const std::unique_ptr<TIFF, decltype(libtiff.close)> tiff(
        libtiff.open("picture", "rm", &file, ReadHeld, WriteNothing, SeekHeld, CloseHeld,
                     SizeOfHeld, MapNothing, UnmapNothing, options.get()),
        libtiff.close);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!tiff || libtiff.field(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) == 0 ||
        libtiff.field(tiff.get(), TIFFTAG_IMAGELENGTH, &height) == 0) {
        throw Error::Because(std::string(messages::kTiffNotValid),
                             file.reason.empty() ? "no picture" : file.reason);
    }
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    libtiff.field(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    if (orientation < ORIENTATION_LEFTTOP || orientation > ORIENTATION_LEFTBOT) {
        // libtiff flips the picture as orientations 1 to 4 ask.
        return std::make_unique<TiffRows>(tiff.get(), file, width, height, ORIENTATION_TOPLEFT,
                                          background, maxPixels);
    }
    // libtiff does not swap the sides: the stored picture is turned as an EXIF orientation of
    // the same number, which means the same.
    return std::make_unique<OrientedRows>(std::make_unique<TiffRows>(tiff.get(), file, width,
                                                                     height, orientation,
                                                                     background, maxPixels),
                                          orientation, maxPixels);
}

} // namespace quiltor::formats
