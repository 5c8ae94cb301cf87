// AVIF and HEIC through libheif, loaded the first time such a picture is read: read where the file
// lies (a stream as far as libheif asks), decoded whole once its size is allowed, as libheif gives
// it after its boxes' rotation, mirroring and cropping, which belong to the picture's definition.
#include "picture/formats/HeifLibrary.h"
#include "picture/formats/HeifSource.h"
#include "picture/formats/HevcDecoder.h"
#include "picture/formats/ReaderInput.h"
#include "picture/formats/Readers.h"
#include "picture/formats/YuvToRgba.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiltor::formats {

namespace {

const Libheif& Heif() {
    return LoadedHeif();
}

// The largest block AV1 and HEVC code: a coded picture's sides are padded to a number of them.
constexpr int kBlock = 128;

// Whether libheif refused a picture larger than the limit its header set.
bool TooLarge(const heif_error& error) {
    return error.subcode == heif_suberror_Security_limit_exceeded && error.message != nullptr &&
           std::string_view(error.message).find("exceeds the maximum image size") !=
               std::string_view::npos;
}

// What libheif's error means, in the program's words: libheif's own are its source's.
std::string Reason(const heif_error& error) {
    const std::string_view message = error.message != nullptr ? error.message : "";
    for (const std::string_view ours : HevcDecoderReasons()) {
        if (message.find(ours) != std::string_view::npos) {
            return std::string(ours);
        }
    }
    if (TooLarge(error)) {
        return "its picture is larger than its header says";
    }
    switch (error.code) {
    case heif_error_Invalid_input:
        if (error.subcode == heif_suberror_End_of_data) {
            return "the file ends before its picture";
        }
        if (error.subcode == heif_suberror_No_ftyp_box) {
            return "not an AVIF or HEIC file";
        }
        return error.subcode == heif_suberror_Invalid_grid_data ||
                       error.subcode == heif_suberror_Missing_grid_images
                   ? "its grid of pictures is damaged"
                   : "its boxes are damaged";
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature:
        return "its kind of picture is not read";
    case heif_error_Memory_allocation_error:
        return error.subcode == heif_suberror_Security_limit_exceeded
                   ? "its boxes ask for more than any picture needs"
                   : "out of memory";
    case heif_error_Decoder_plugin_error:
        return "its picture's data cannot be decoded";
    default:
        return "no picture";
    }
}

[[noreturn]] void RefuseFor(std::string_view refused, const heif_error& error) {
    throw Error::Because(std::string(refused), Reason(error));
}

// Whether every AV1 configuration box ("av1C") in the first bytes says its chroma has half the
// samples each way: libheif tells no picture's own chroma layout. A box's fourcc found by chance
// in coded data can only make this false, and libheif's own conversion then serves.
bool CodedAs420(ByteSource& file) {
    constexpr std::string_view kFourcc = "av1C";
    std::string start(static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), 1 << 20)),
                      '\0');
    start.resize(file.ReadAt(0, std::as_writable_bytes(std::span(start))));
    bool found = false;
    for (std::size_t at = start.find(kFourcc); at != std::string::npos;
         at = start.find(kFourcc, at + 1)) {
        // After the fourcc: marker and version, profile and level, then the flags whose
        // fourth bit is grey alone and fifth and sixth the subsampling across and down.
        if (at + kFourcc.size() + 3 > start.size()) {
            return false;
        }
        const auto flags = static_cast<unsigned char>(start[at + kFourcc.size() + 2]);
        if ((flags >> 4 & 1) != 0 || (flags >> 2 & 3) != 3) {
            return false;
        }
        found = true;
    }
    return found;
}

// The weights of the matrix a picture's colour description names, and its range; none for a
// matrix other than BT.601, BT.709 or BT.2020's.
struct Weights {
    double kr;
    double kb;
    bool fullRange;
};
std::optional<Weights> MatrixOf(const heif_color_profile_nclx* nclx) {
    // A file with an ICC profile in place of a colour description keeps its coder's own, which
    // libheif takes as BT.601 at full range, as its encoders write.
    std::int32_t matrix = heif_matrix_coefficients_unspecified;
    bool fullRange = true;
    if (nclx != nullptr) {
        std::memcpy(&matrix, &nclx->matrix_coefficients, sizeof matrix);
        fullRange = nclx->full_range_flag != 0;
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

// A description of colours by numbers, as libheif gives it; freed with it.
using Nclx = std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)>;
Nclx NclxOf(const heif_image_handle* handle) {
    heif_color_profile_nclx* nclx = nullptr;
    if (Heif().heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok) {
        nclx = nullptr;
    }
    return {nclx, Heif().heif_nclx_color_profile_free};
}

CodedColours CodedColoursOf(const heif_color_profile_nclx& nclx) {
    // As numbers: a file may name what the enumerations do not hold.
    std::int32_t primaries = 0;
    std::int32_t transfer = 0;
    std::memcpy(&primaries, &nclx.color_primaries, sizeof primaries);
    std::memcpy(&transfer, &nclx.transfer_characteristics, sizeof transfer);
    return {.primaries = primaries, .transfer = transfer};
}

struct ReleaseImage {
    void operator()(heif_image* image) const { Heif().heif_image_release(image); }
};
struct ReleaseHandle {
    void operator()(heif_image_handle* handle) const { Heif().heif_image_handle_release(handle); }
};
struct FreeContext {
    void operator()(heif_context* context) const { Heif().heif_context_free(context); }
};

class HeifPicture final : public StoredPicture {
public:
    HeifPicture(std::string_view format, std::string_view refused,
                std::unique_ptr<HeifSource> source,
                std::unique_ptr<heif_context, FreeContext> context,
                std::unique_ptr<heif_image_handle, ReleaseHandle> handle)
        : format_(format), refused_(refused), source_(std::move(source)),
          context_(std::move(context)), handle_(std::move(handle)) {
        header_.width = static_cast<std::uint32_t>(
            std::max(0, Heif().heif_image_handle_get_width(handle_.get())));
        header_.height = static_cast<std::uint32_t>(
            std::max(0, Heif().heif_image_handle_get_height(handle_.get())));
        if (Heif().heif_image_handle_has_alpha_channel(handle_.get()) != 0) {
            header_.alpha = Heif().heif_image_handle_is_premultiplied_alpha(handle_.get()) != 0
                                ? Alpha::Premultiplied
                                : Alpha::Straight;
        }
        DescribeColours();
    }

    void Start() override {
        // A grid or overlay is drawn at the size its own data gives, and a coded picture has the
        // size its stream gives: none may pass the size the header gives by more than a coder's
        // padding to its blocks, so that a header's lie costs nothing.
        const int stored = std::max({Heif().heif_image_handle_get_ispe_width(handle_.get()),
                                     Heif().heif_image_handle_get_ispe_height(handle_.get()), 0});
        Heif().heif_context_set_maximum_image_size_limit(context_.get(),
                                                         (stored / kBlock + 2) * kBlock + 1);
        if (format_ != "AVIF" || !DecodePlanes(CodedAs420(source_->File()))) {
            DecodeRgba();
        }
        if (Heif().heif_image_get_colorspace(image_.get()) == heif_colorspace_monochrome) {
            header_.channels = Channels::Grey;
        }
        // A file that describes no colours of its own has its coded stream's.
        if (header_.colours.icc.empty() && !header_.colours.coded) {
            heif_color_profile_nclx* coded = nullptr;
            if (Heif().heif_image_get_nclx_color_profile(image_.get(), &coded).code ==
                    heif_error_Ok &&
                coded != nullptr) {
                header_.colours.coded = CodedColoursOf(*coded);
                Heif().heif_nclx_color_profile_free(coded);
            }
        }
    }

    void NextRow(std::span<std::uint8_t> row) override {
        if (planes_) {
            YuvRowToRgba(*planes_, next_, row.data());
        } else {
            const std::uint8_t* start =
                pixels_ + static_cast<std::size_t>(next_) * static_cast<std::size_t>(stride_);
            std::copy_n(start, row.size(), row.begin());
        }
        ++next_;
    }

private:
    int Width() const { return static_cast<int>(header_.width); }
    int Height() const { return static_cast<int>(header_.height); }

    void DescribeColours() {
        const std::uint32_t type = Heif().heif_image_handle_get_color_profile_type(handle_.get());
        if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
            std::string icc(Heif().heif_image_handle_get_raw_color_profile_size(handle_.get()),
                            '\0');
            if (!icc.empty() &&
                Heif().heif_image_handle_get_raw_color_profile(handle_.get(), icc.data()).code ==
                    heif_error_Ok) {
                header_.colours.icc = std::move(icc);
            }
            return;
        }
        if (const Nclx nclx = NclxOf(handle_.get())) {
            header_.colours.coded = CodedColoursOf(*nclx);
        }
    }

    heif_image* Decode(heif_colorspace space, heif_chroma chroma, heif_error& error) {
        heif_image* image = nullptr;
        error = Heif().heif_decode_image(handle_.get(), &image, space, chroma, nullptr);
        image_.reset(image);
        source_->RaiseFailure();
        return error.code == heif_error_Ok ? image : nullptr;
    }

    void DecodeRgba() {
        heif_error error{};
        heif_image* image = Decode(heif_colorspace_RGB, heif_chroma_interleaved_RGBA, error);
        if (image == nullptr) {
            RefuseFor(refused_, error);
        }
        pixels_ = Heif().heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride_);
        if (pixels_ == nullptr || stride_ < Width() * 4 ||
            !OfPictureSize(image, heif_channel_interleaved, 0, 0)) {
            RefuseSize();
        }
    }

    // The picture in its own planes, where they are Y'CbCr of a matrix known here; false where
    // libheif's conversion must do, having decoded nothing that stays.
    bool DecodePlanes(bool coded420) {
        // Asked for nothing in particular, libheif brings 4:2:0 chroma to every pixel itself.
        heif_error error{};
        heif_image* image = Decode(heif_colorspace_YCbCr,
                                   coded420 ? heif_chroma_420 : heif_chroma_undefined, error);
        if (image == nullptr) {
            // A picture larger than its header is refused at once, not decoded again.
            if (error.subcode == heif_suberror_Security_limit_exceeded) {
                RefuseFor(refused_, error);
            }
            return false; // libheif's conversion then tells what is wrong
        }
        const std::uint32_t chroma = Heif().heif_image_get_chroma_format(image);
        // The matrix libheif's own conversion would take: the file's, else the coded stream's.
        heif_color_profile_nclx* coded = nullptr;
        const Nclx nclx =
            Heif().heif_image_get_nclx_color_profile(image, &coded).code == heif_error_Ok
                ? Nclx(coded, Heif().heif_nclx_color_profile_free)
                : NclxOf(handle_.get());
        const auto matrix = MatrixOf(nclx.get());
        if (Heif().heif_image_get_colorspace(image) != heif_colorspace_YCbCr ||
            (chroma != heif_chroma_420 && chroma != heif_chroma_422 && chroma != heif_chroma_444) ||
            !matrix) {
            return false;
        }
        const int shiftX = chroma == heif_chroma_444 ? 0 : 1;
        const int shiftY = chroma == heif_chroma_420 ? 1 : 0;
        // Planes of other sizes than the header's are a damaged file's; of other depths than
        // one another's, libheif's conversion refuses them.
        if (!OfPictureSize(image, heif_channel_Y, 0, 0) ||
            !OfPictureSize(image, heif_channel_Cb, shiftX, shiftY) ||
            !OfPictureSize(image, heif_channel_Cr, shiftX, shiftY)) {
            RefuseSize();
        }
        YuvPlanes planes{};
        planes.luma =
            Heif().heif_image_get_plane_readonly(image, heif_channel_Y, &planes.lumaStride);
        int crStride = 0;
        planes.cb =
            Heif().heif_image_get_plane_readonly(image, heif_channel_Cb, &planes.chromaStride);
        planes.cr = Heif().heif_image_get_plane_readonly(image, heif_channel_Cr, &crStride);
        planes.depth = Heif().heif_image_get_bits_per_pixel_range(image, heif_channel_Y);
        const bool alpha = Heif().heif_image_has_channel(image, heif_channel_Alpha) != 0;
        if (alpha) {
            planes.alpha = Heif().heif_image_get_plane_readonly(image, heif_channel_Alpha,
                                                                &planes.alphaStride);
        }
        const auto depth = [image](heif_channel channel) {
            return Heif().heif_image_get_bits_per_pixel_range(image, channel);
        };
        if (planes.luma == nullptr || planes.cb == nullptr || planes.cr == nullptr ||
            crStride != planes.chromaStride || planes.depth < 8 || planes.depth > 16 ||
            depth(heif_channel_Cb) != planes.depth || depth(heif_channel_Cr) != planes.depth ||
            (alpha && (planes.alpha == nullptr || depth(heif_channel_Alpha) != planes.depth ||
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

    bool OfPictureSize(const heif_image* image, heif_channel channel, int shiftX,
                       int shiftY) const {
        return Heif().heif_image_get_width(image, channel) ==
                   (Width() + (1 << shiftX) - 1) >> shiftX &&
               Heif().heif_image_get_height(image, channel) ==
                   (Height() + (1 << shiftY) - 1) >> shiftY;
    }

    [[noreturn]] void RefuseSize() const {
        throw Error::Because(std::string(refused_), "its picture is not of its header's size");
    }

    std::string_view format_;
    std::string_view refused_;
    std::unique_ptr<HeifSource> source_; // read by the context until the end
    std::unique_ptr<heif_context, FreeContext> context_;
    std::unique_ptr<heif_image_handle, ReleaseHandle> handle_;
    std::unique_ptr<heif_image, ReleaseImage> image_;
    std::optional<YuvPlanes> planes_; // an AVIF's; else libheif's RGBA, pixels_ on
    const std::uint8_t* pixels_ = nullptr;
    int stride_ = 0;
    int next_ = 0;
};

std::unique_ptr<StoredPicture> ReadHeif(std::string_view format, std::string_view refused,
                                        SourceInput& input, std::uint64_t maxPixels) {
    BoundInputByLimit(input, refused, maxPixels, kHeifBytesPerPixel);
    auto source = std::make_unique<HeifSource>(input.RandomAccess());
    const Libheif& heif = Heif();
    std::unique_ptr<heif_context, FreeContext> context(heif.heif_context_alloc());
    if (!context) {
        throw Error::Because(std::string(refused), "out of memory");
    }
    // A HEIC's pictures are decoded by our own plugin over libde265, for this context alone.
    heif.heif_register_decoder(context.get(), &HevcDecoder());
    heif_error error = source->ReadInto(context.get());
    heif_image_handle* handle = nullptr;
    if (error.code == heif_error_Ok) {
        error = heif.heif_context_get_primary_image_handle(context.get(), &handle);
    }
    std::unique_ptr<heif_image_handle, ReleaseHandle> owned(handle);
    if (error.code != heif_error_Ok || handle == nullptr) {
        RefuseFor(refused, error);
    }
    return std::make_unique<HeifPicture>(format, refused, std::move(source), std::move(context),
                                         std::move(owned));
}

} // namespace

std::unique_ptr<StoredPicture> ReadAvif(SourceInput& input, std::uint64_t maxPixels) {
    return ReadHeif("AVIF", messages::kAvifNotValid, input, maxPixels);
}

std::unique_ptr<StoredPicture> ReadHeic(SourceInput& input, std::uint64_t maxPixels) {
    return ReadHeif("HEIC", messages::kHeicNotValid, input, maxPixels);
}

} // namespace quiltor::formats
