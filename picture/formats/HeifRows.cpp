// AVIF and HEIC through libheif, loaded the first time such a picture is read: the file is held
// whole, as the library reads it, and decoded whole, turned as its boxes say (as browsers turn
// it), once its size is allowed; its ICC profile brings its colours to sRGB.
#include "picture/formats/FormatRows.h"
#include "picture/formats/SrgbTransform.h"
#include "picture/formats/YuvToRgba.h"
#include "platform/Error.h"
#include "platform/LoadedLibrary.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <limits>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quiltor::formats {

namespace {

// libde265 leaves what it cannot decode of a damaged HEIC as its buffers came from malloc, and
// libheif gives that as pixels: the page would show whatever the memory held before, different
// from run to run. While a picture is decoded, glibc hands out every allocation zeroed (the
// complement of M_PERTURB's byte), so such parts are black. Memory taken meanwhile by other
// threads is zeroed too, which costs them nothing else.
class ZeroedAllocations {
public:
    ZeroedAllocations() { ::mallopt(M_PERTURB, 0xFF); }
    ~ZeroedAllocations() { ::mallopt(M_PERTURB, 0); }
    ZeroedAllocations(const ZeroedAllocations&) = delete;
    ZeroedAllocations& operator=(const ZeroedAllocations&) = delete;
};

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
    // As numbers: a file may name what the enumerations do not hold.
    std::uint32_t (*colourSpace)(const heif_image*);
    std::uint32_t (*chroma)(const heif_image*);
    decltype(&heif_image_get_bits_per_pixel_range) depth;
    decltype(&heif_image_has_channel) hasChannel;
    decltype(&heif_image_get_nclx_color_profile) nclx;
    decltype(&heif_image_handle_get_nclx_color_profile) handleNclx;
    decltype(&heif_nclx_color_profile_free) freeNclx;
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
            .imageHeight = library.Get<decltype(&heif_image_get_height)>("heif_image_get_height"),
            .colourSpace =
                library.Get<std::uint32_t (*)(const heif_image*)>("heif_image_get_colorspace"),
            .chroma =
                library.Get<std::uint32_t (*)(const heif_image*)>("heif_image_get_chroma_format"),
            .depth = library.Get<decltype(&heif_image_get_bits_per_pixel_range)>(
                "heif_image_get_bits_per_pixel_range"),
            .hasChannel = library.Get<decltype(&heif_image_has_channel)>("heif_image_has_channel"),
            .nclx = library.Get<decltype(&heif_image_get_nclx_color_profile)>(
                "heif_image_get_nclx_color_profile"),
            .handleNclx = library.Get<decltype(&heif_image_handle_get_nclx_color_profile)>(
                "heif_image_handle_get_nclx_color_profile"),
            .freeNclx = library.Get<decltype(&heif_nclx_color_profile_free)>(
                "heif_nclx_color_profile_free")};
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

// Whether every AV1 configuration box ("av1C") in the file says its chroma has half the samples
// each way: libheif tells no picture's own chroma layout. A box's fourcc found by chance in coded
// data can only make this false, and libheif's own conversion then serves.
bool CodedAs420(std::string_view file) {
    constexpr std::string_view kFourcc = "av1C";
    bool found = false;
    for (std::size_t at = file.find(kFourcc); at != std::string_view::npos;
         at = file.find(kFourcc, at + 1)) {
        // After the fourcc: marker and version, profile and level, then the flags whose
        // fourth bit is grey alone and fifth and sixth the subsampling across and down.
        if (at + kFourcc.size() + 3 > file.size()) {
            return false;
        }
        const auto flags = static_cast<unsigned char>(file[at + kFourcc.size() + 2]);
        if ((flags >> 4 & 1) != 0 || (flags >> 2 & 3) != 3) {
            return false;
        }
        found = true;
    }
    return found;
}

class HeifRows final : public DecodedRows {
public:
    // Decodes the picture of handle once its size is allowed; its file and context are needed
    // no longer after. An AVIF's colours are made from its planes as Chromium makes them.
    HeifRows(std::string_view format, std::string_view refused, const heif_image_handle* handle,
             bool coded420, Colour background, std::uint64_t maxPixels)
        : DecodedRows(format, static_cast<std::uint32_t>(std::max(0, Heif().width(handle))),
                      static_cast<std::uint32_t>(std::max(0, Heif().height(handle))), maxPixels),
          refused_(refused), background_(background) {
        if (format != "AVIF" || !DecodePlanes(handle, coded420)) {
            DecodeRgba(handle);
        }
        toSrgb_ = ProfileOf(handle);
    }

    void NextRow(std::span<Colour> row) override {
        const std::uint8_t* start = nullptr;
        if (planes_) {
            rgba_.resize(row.size() * 4);
            YuvRowToRgba(*planes_, next_, rgba_.data());
            start = rgba_.data();
        } else {
            start = pixels_ + static_cast<std::size_t>(next_) * static_cast<std::size_t>(stride_);
            // The library's planes are read only: a profile's colours are made in a row of our
            // own.
            if (toSrgb_) {
                rgba_.assign(start, start + row.size() * 4);
                start = rgba_.data();
            }
        }
        ++next_;
        if (toSrgb_) {
            toSrgb_->Apply(const_cast<std::uint8_t*>(start), row.size());
        }
        RgbaToColours(start, row, background_);
    }

private:
    static const Libheif& Heif() { return LoadLibheif(); }

    void DecodeRgba(const heif_image_handle* handle) {
        heif_image* image = nullptr;
        const ZeroedAllocations zeroed;
        const heif_error decoded = Heif().decode(handle, &image, heif_colorspace_RGB,
                                                 heif_chroma_interleaved_RGBA, nullptr);
        image_.reset(image);
        if (decoded.code != heif_error_Ok || image == nullptr) {
            RefuseFor(refused_, decoded);
        }
        pixels_ = Heif().plane(image, heif_channel_interleaved, &stride_);
        if (pixels_ == nullptr || stride_ < Width() * 4 ||
            !OfPictureSize(image, heif_channel_interleaved, 0, 0)) {
            RefuseSize();
        }
    }

    // The picture in its own planes, where they are Y'CbCr of a matrix known here; false where
    // libheif's conversion must do.
    bool DecodePlanes(const heif_image_handle* handle, bool coded420) {
        // Asked for nothing in particular, libheif brings 4:2:0 chroma to every pixel itself.
        heif_image* image = nullptr;
        const ZeroedAllocations zeroed;
        const heif_error decoded =
            Heif().decode(handle, &image, heif_colorspace_YCbCr,
                          coded420 ? heif_chroma_420 : heif_chroma_undefined, nullptr);
        image_.reset(image);
        // libheif's conversion then tells what is wrong, if anything is.
        if (decoded.code != heif_error_Ok || image == nullptr) {
            return false;
        }
        const std::uint32_t chroma = Heif().chroma(image);
        const int shiftX = chroma == heif_chroma_444 ? 0 : 1;
        const int shiftY = chroma == heif_chroma_420 ? 1 : 0;
        const auto matrix = Matrix(handle, image);
        if (Heif().colourSpace(image) != heif_colorspace_YCbCr ||
            (chroma != heif_chroma_420 && chroma != heif_chroma_422 && chroma != heif_chroma_444) ||
            !matrix) {
            return false;
        }
        YuvPlanes planes{};
        planes.luma = Heif().plane(image, heif_channel_Y, &planes.lumaStride);
        int crStride = 0;
        planes.cb = Heif().plane(image, heif_channel_Cb, &planes.chromaStride);
        planes.cr = Heif().plane(image, heif_channel_Cr, &crStride);
        planes.depth = Heif().depth(image, heif_channel_Y);
        const bool alpha = Heif().hasChannel(image, heif_channel_Alpha) != 0;
        if (alpha) {
            planes.alpha = Heif().plane(image, heif_channel_Alpha, &planes.alphaStride);
        }
        // Planes of other depths or sizes than one another's and the header's are left to
        // libheif's conversion, which refuses a damaged file's.
        if (planes.luma == nullptr || planes.cb == nullptr || planes.cr == nullptr ||
            crStride != planes.chromaStride || planes.depth < 8 || planes.depth > 16 ||
            Heif().depth(image, heif_channel_Cb) != planes.depth ||
            Heif().depth(image, heif_channel_Cr) != planes.depth ||
            !OfPictureSize(image, heif_channel_Y, 0, 0) ||
            !OfPictureSize(image, heif_channel_Cb, shiftX, shiftY) ||
            !OfPictureSize(image, heif_channel_Cr, shiftX, shiftY) ||
            (alpha &&
             (planes.alpha == nullptr || Heif().depth(image, heif_channel_Alpha) != planes.depth ||
              !OfPictureSize(image, heif_channel_Alpha, 0, 0)))) {
            return false;
        }
        planes.width = Width();
        planes.height = Height();
        planes.chromaShiftX = shiftX;
        planes.chromaShiftY = shiftY;
        planes.kr = matrix->kr;
        planes.kb = matrix->kb;
        planes.fullRange = matrix->fullRange;
        planes_ = planes;
        return true;
    }

    struct Weights {
        double kr;
        double kb;
        bool fullRange;
    };
    // The matrix and range the picture's colour description names; none for a matrix other
    // than BT.601, BT.709 or BT.2020's.
    static std::optional<Weights> Matrix(const heif_image_handle* handle, const heif_image* image) {
        // A file with an ICC profile in place of a colour description keeps its coder's own,
        // which libheif takes as BT.601 at full range, as its encoders write.
        heif_color_profile_nclx* nclx = nullptr;
        std::int32_t matrix = heif_matrix_coefficients_unspecified;
        bool fullRange = true;
        if ((Heif().handleNclx(handle, &nclx).code == heif_error_Ok ||
             Heif().nclx(image, &nclx).code == heif_error_Ok) &&
            nclx != nullptr) {
            std::memcpy(&matrix, &nclx->matrix_coefficients, sizeof matrix);
            fullRange = nclx->full_range_flag != 0;
            Heif().freeNclx(nclx);
        }
        switch (matrix) {
        case heif_matrix_coefficients_ITU_R_BT_709_5:
            return Weights{0.2126, 0.0722, fullRange};
        case heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G:
        case heif_matrix_coefficients_ITU_R_BT_601_6:
        case heif_matrix_coefficients_unspecified:
            return Weights{0.299, 0.114, fullRange};
        case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance:
            return Weights{0.2627, 0.0593, fullRange};
        default:
            return std::nullopt;
        }
    }

    bool OfPictureSize(const heif_image* image, heif_channel channel, int shiftX,
                       int shiftY) const {
        return Heif().imageWidth(image, channel) == (Width() + (1 << shiftX) - 1) >> shiftX &&
               Heif().imageHeight(image, channel) == (Height() + (1 << shiftY) - 1) >> shiftY;
    }

    [[noreturn]] void RefuseSize() const {
        throw Error::Because(std::string(refused_), "its picture is not of its header's size");
    }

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
    std::optional<YuvPlanes> planes_; // an AVIF's; else libheif's RGBA, pixels_ on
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
    return std::make_unique<HeifRows>(format, refused, handle, CodedAs420(file), background,
                                      maxPixels);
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
