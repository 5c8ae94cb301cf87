// AVIF and HEIC through libheif, loaded the first time such a picture is read: the file is held
// whole, as the library reads it, and decoded whole, turned as its boxes say (as browsers turn
// it), once its size is allowed; its ICC profile brings its colours to sRGB.
#include "picture/formats/FormatRows.h"
#include "picture/formats/SrgbTransform.h"
#include "platform/Error.h"
#include "platform/LoadedLibrary.h"
#include "platform/Messages.h"

#include <algorithm>
#include <libheif/heif.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace quiltor::formats {

namespace {

struct Libheif {
    decltype(&heif_init) init;
    decltype(&heif_context_alloc) newContext;
    decltype(&heif_context_free) freeContext;
    decltype(&heif_context_read_from_memory_without_copy) read;
    decltype(&heif_context_get_primary_image_handle) primary;
    decltype(&heif_image_handle_release) releaseHandle;
    decltype(&heif_image_handle_get_width) width;
    decltype(&heif_image_handle_get_height) height;
    // As a number: a file may name a kind the enumeration does not hold.
    std::uint32_t (*profileType)(const heif_image_handle*);
    decltype(&heif_image_handle_get_raw_color_profile_size) profileSize;
    decltype(&heif_image_handle_get_raw_color_profile) profile;
    decltype(&heif_decode_image) decode;
    decltype(&heif_image_release) releaseImage;
    decltype(&heif_image_get_plane_readonly) plane;
    decltype(&heif_image_get_width) imageWidth;
    decltype(&heif_image_get_height) imageHeight;
};

const Libheif& LoadLibheif() {
    static const Libheif functions = [] {
        const LoadedLibrary library(QUILTOR_HEIF_SONAME, "Cannot load the AVIF and HEIC reader");
        Libheif f{
            .init = library.Get<decltype(&heif_init)>("heif_init"),
            .newContext = library.Get<decltype(&heif_context_alloc)>("heif_context_alloc"),
            .freeContext = library.Get<decltype(&heif_context_free)>("heif_context_free"),
            .read = library.Get<decltype(&heif_context_read_from_memory_without_copy)>(
                "heif_context_read_from_memory_without_copy"),
            .primary = library.Get<decltype(&heif_context_get_primary_image_handle)>(
                "heif_context_get_primary_image_handle"),
            .releaseHandle =
                library.Get<decltype(&heif_image_handle_release)>("heif_image_handle_release"),
            .width =
                library.Get<decltype(&heif_image_handle_get_width)>("heif_image_handle_get_width"),
            .height = library.Get<decltype(&heif_image_handle_get_height)>(
                "heif_image_handle_get_height"),
            .profileType = library.Get<std::uint32_t (*)(const heif_image_handle*)>(
                "heif_image_handle_get_color_profile_type"),
            .profileSize = library.Get<decltype(&heif_image_handle_get_raw_color_profile_size)>(
                "heif_image_handle_get_raw_color_profile_size"),
            .profile = library.Get<decltype(&heif_image_handle_get_raw_color_profile)>(
                "heif_image_handle_get_raw_color_profile"),
            .decode = library.Get<decltype(&heif_decode_image)>("heif_decode_image"),
            .releaseImage = library.Get<decltype(&heif_image_release)>("heif_image_release"),
            .plane = library.Get<decltype(&heif_image_get_plane_readonly)>(
                "heif_image_get_plane_readonly"),
            .imageWidth = library.Get<decltype(&heif_image_get_width)>("heif_image_get_width"),
            .imageHeight = library.Get<decltype(&heif_image_get_height)>("heif_image_get_height")};
        f.init(nullptr);
        return f;
    }();
    return functions;
}

// A file of a picture of the most pixels allowed takes no more than this many bytes a pixel:
// what AV1 and HEVC keep of a picture at their best quality, with room to spare.
constexpr unsigned kBytesPerPixel = 2;
// The library's reason, without the spaces it may end with.
[[noreturn]] void RefuseFor(std::string_view refused, const heif_error& error) {
    std::string reason = error.message != nullptr ? error.message : "";
    reason.erase(reason.find_last_not_of(' ') + 1);
    throw Error::Because(std::string(refused), reason.empty() ? "no picture" : reason);
}

class HeifRows final : public DecodedRows {
public:
    // Decodes the picture of handle once its size is allowed; its file and context are needed
    // no longer after.
    HeifRows(std::string_view format, std::string_view refused, const heif_image_handle* handle,
             Colour background, std::uint64_t maxPixels)
        : DecodedRows(format, static_cast<std::uint32_t>(std::max(0, Heif().width(handle))),
                      static_cast<std::uint32_t>(std::max(0, Heif().height(handle))), maxPixels),
          refused_(refused), background_(background) {
        heif_image* image = nullptr;
        const heif_error decoded = Heif().decode(handle, &image, heif_colorspace_RGB,
                                                 heif_chroma_interleaved_RGBA, nullptr);
        image_.reset(image);
        if (decoded.code != heif_error_Ok || image == nullptr) {
            RefuseFor(refused_, decoded);
        }
        // A damaged file's coded picture may be of another size than its header says.
        pixels_ = Heif().plane(image, heif_channel_interleaved, &stride_);
        if (pixels_ == nullptr || stride_ < Width() * 4 ||
            Heif().imageWidth(image, heif_channel_interleaved) != Width() ||
            Heif().imageHeight(image, heif_channel_interleaved) != Height()) {
            throw Error::Because(std::string(refused_), "its picture is not of its header's size");
        }
        toSrgb_ = ProfileOf(handle);
    }

    void NextRow(std::span<Colour> row) override {
        const std::uint8_t* start =
            pixels_ + static_cast<std::size_t>(next_++) * static_cast<std::size_t>(stride_);
        // The library's planes are read only: a profile's colours are made in a row of our own.
        if (toSrgb_) {
            rgba_.assign(start, start + row.size() * 4);
            toSrgb_->Apply(rgba_.data(), row.size());
            start = rgba_.data();
        }
        RgbaToColours(start, row, background_);
    }

private:
    static const Libheif& Heif() { return LoadLibheif(); }

    std::unique_ptr<SrgbTransform> ProfileOf(const heif_image_handle* handle) const {
        const std::uint32_t type = Heif().profileType(handle);
        if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) {
            return nullptr;
        }
        std::string icc(Heif().profileSize(handle), '\0');
        if (icc.empty() || Heif().profile(handle, icc.data()).code != heif_error_Ok) {
            return nullptr;
        }
        return SrgbTransform::FromIcc(std::as_bytes(std::span(icc)));
    }

    struct ReleaseImage {
        void operator()(heif_image* image) const { Heif().releaseImage(image); }
    };

    std::string_view refused_;
    Colour background_;
    std::unique_ptr<heif_image, ReleaseImage> image_;
    const std::uint8_t* pixels_ = nullptr;
    int stride_ = 0;
    std::unique_ptr<SrgbTransform> toSrgb_; // null where the colours are sRGB already
    std::vector<std::uint8_t> rgba_;
    int next_ = 0;
};

std::unique_ptr<DecodedRows> OpenHeifRows(std::string_view format, std::string_view refused,
                                          SourceInput& input, Colour background,
                                          std::uint64_t maxPixels) {
    input.LimitTo(InputAllowance(maxPixels, kBytesPerPixel),
                  Error::Because(std::string(refused), "more data than any picture allowed needs"));
    // Read from without a copy: it outlives the context.
    std::string file;
    HoldFirstBytes(input, file, std::numeric_limits<std::size_t>::max());
    const Libheif& heif = LoadLibheif();
    const std::unique_ptr<heif_context, decltype(heif.freeContext)> context(heif.newContext(),
                                                                            heif.freeContext);
    if (!context) {
        throw Error::Because(std::string(refused), "out of memory");
    }
    heif_error error = heif.read(context.get(), file.data(), file.size(), nullptr);
    heif_image_handle* handle = nullptr;
    if (error.code == heif_error_Ok) {
        error = heif.primary(context.get(), &handle);
    }
    const std::unique_ptr<heif_image_handle, decltype(heif.releaseHandle)> owned(
        handle, heif.releaseHandle);
    if (error.code != heif_error_Ok || handle == nullptr) {
        RefuseFor(refused, error);
    }
    return std::make_unique<HeifRows>(format, refused, handle, background, maxPixels);
}

} // namespace

std::unique_ptr<DecodedRows> OpenAvifRows(SourceInput& input, Colour background,
                                          std::uint64_t maxPixels) {
    return OpenHeifRows("AVIF", messages::kAvifNotValid, input, background, maxPixels);
}

std::unique_ptr<DecodedRows> OpenHeicRows(SourceInput& input, Colour background,
                                          std::uint64_t maxPixels) {
    return OpenHeifRows("HEIC", messages::kHeicNotValid, input, background, maxPixels);
}

} // namespace quiltor::formats
