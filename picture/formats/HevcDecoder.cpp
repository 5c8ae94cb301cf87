/*
 * Decodes HEVC for libheif through libde265, as a table of plugin callbacks. NewDecoder makes a
 * context whose picture memory comes from GetBuffer and goes back through ReleaseBuffer. PushData
 * splits libheif's bytes into NAL units and queues them; DecodeImage then flushes, decodes, copies
 * a finished picture into a heif_image and reads the warnings, which can still refuse it. What
 * lasts from one callback to the next is in the Decoder that libheif hands back each time.
 */
#include "picture/formats/HevcDecoder.h"

#include "picture/formats/HeifLibrary.h"
#include "platform/LoadedLibrary.h"
#include "platform/ZeroedAllocations.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <libde265/de265.h>
#include <libheif/heif_plugin.h>
#include <memory>
#include <new>

namespace quiltor::formats {

namespace {

struct Libde265 final : LoadedLibrary {
    Libde265() : LoadedLibrary(QUILTOR_DE265_SONAME, "Cannot load the HEVC decoder") {}

    QUILTOR_LOADED_FUNCTION(de265_new_decoder);
    QUILTOR_LOADED_FUNCTION(de265_free_decoder);
    QUILTOR_LOADED_FUNCTION(de265_set_image_allocation_functions);
    QUILTOR_LOADED_FUNCTION(de265_set_image_plane);
    QUILTOR_LOADED_FUNCTION(de265_get_image_plane_user_data);
    QUILTOR_LOADED_FUNCTION(de265_push_NAL);
    QUILTOR_LOADED_FUNCTION(de265_flush_data);
    QUILTOR_LOADED_FUNCTION(de265_decode);
    QUILTOR_LOADED_FUNCTION(de265_get_warning);
    QUILTOR_LOADED_FUNCTION(de265_get_next_picture);
    QUILTOR_LOADED_FUNCTION(de265_release_next_picture);
    // As numbers: a stream may name what the enumeration does not hold.
    QUILTOR_LOADED_FUNCTION_AS(de265_get_chroma_format, int (*)(const de265_image*));
    QUILTOR_LOADED_FUNCTION(de265_get_bits_per_pixel);
    QUILTOR_LOADED_FUNCTION(de265_get_image_width);
    QUILTOR_LOADED_FUNCTION(de265_get_image_height);
    QUILTOR_LOADED_FUNCTION(de265_get_image_plane);
    QUILTOR_LOADED_FUNCTION(de265_get_image_full_range_flag);
    QUILTOR_LOADED_FUNCTION(de265_get_image_colour_primaries);
    QUILTOR_LOADED_FUNCTION(de265_get_image_transfer_characteristics);
    QUILTOR_LOADED_FUNCTION(de265_get_image_matrix_coefficients);
};

// NewDecoder makes the first call, before there is a context or picture for the others to work on,
// so a failure to load surfaces inside its try block.
const Libde265& De265() {
    return LoadedOnce<Libde265>();
}

constexpr heif_error kOk{heif_error_Ok, heif_suberror_Unspecified, "Success"};

// Named once, because kReasons must list the very texts that Failed is given; a refusal with a new
// text needs its entry there too.
constexpr const char* kEndsWithinAUnit = "the HEVC stream ends within a unit";
constexpr const char* kPlanesDiffer = "the HEVC picture's planes differ";
constexpr const char* kDamaged = "its HEVC stream is damaged";
constexpr const char* kNoPicture = "its HEVC stream has no picture";
constexpr std::string_view kReasons[] = {kEndsWithinAUnit, kPlanesDiffer, kDamaged, kNoPicture};

heif_error Failed(heif_suberror_code code, const char* message) {
    return {heif_error_Decoder_plugin_error, code, message};
}

// A plane handed to libde265: black, its samples of bytes bytes each.
void* BlackPlane(std::size_t stride, int height, int bytes, int depth, bool chroma) {
    const std::size_t size = stride * static_cast<std::size_t>(height);
    // aligned_alloc wants a size that is a multiple of the alignment: 1000 bytes are rounded up to
    // 1024. Only the first size bytes are filled below.
    void* plane = std::aligned_alloc(64, (size + 63) / 64 * 64);
    if (plane == nullptr) {
        return nullptr;
    }
    // Black is no light and no colour: chroma at the middle of its range.
    const unsigned value = chroma ? 1u << (depth - 1) : 0;
    // At depth 8 the middle is 128, which memset can write; at depth 10 it is 512, which needs
    // whole 16-bit samples.
    if (bytes == 1) {
        std::memset(plane, static_cast<int>(value), size);
    } else {
        auto* samples = static_cast<std::uint16_t*>(plane);
        std::fill(samples, samples + size / 2, static_cast<std::uint16_t>(value));
    }
    return plane;
}

// Called by libde265 for a new picture: gives it one filled plane per component and returns 1, or
// frees those already made and returns 0 when memory runs out.
int GetBuffer(de265_decoder_context*, de265_image_spec* layout, de265_image* image, void*) {
    const int format = layout->format;
    const int planes = format == de265_image_format_mono8 ? 1 : 3;
    // 4:2:0 halves chroma both ways, 4:2:2 only in width, and the other formats not at all: a
    // 4:2:0 picture of 100 x 60 has chroma planes of 50 x 30.
    const int shiftX =
        format == de265_image_format_YUV420P8 || format == de265_image_format_YUV422P8;
    const int shiftY = format == de265_image_format_YUV420P8;
    // At least 1, since the stride below divides by it.
    const int alignment = std::max(layout->alignment, 1);
    for (int c = 0; c < planes; ++c) {
        const int depth = De265().de265_get_bits_per_pixel(image, c);
        const int bytes = depth > 8 ? 2 : 1;
        const int width = c == 0 ? layout->width : layout->width >> shiftX;
        const int height = c == 0 ? layout->height : layout->height >> shiftY;
        // The width is rounded up in samples, then turned into bytes: 100 samples at alignment 16
        // and depth 10 give 112 samples, 224 bytes.
        const int stride = (width + alignment - 1) / alignment * alignment * bytes;
        void* plane = BlackPlane(static_cast<std::size_t>(stride), height, bytes, depth, c > 0);
        if (plane == nullptr) {
            for (int made = 0; made < c; ++made) {
                std::free(De265().de265_get_image_plane_user_data(image, made));
            }
            return 0;
        }
        // The plane is passed twice, as the samples and as the user data that ReleaseBuffer later
        // frees.
        De265().de265_set_image_plane(image, c, plane, stride, plane);
    }
    return 1;
}

void ReleaseBuffer(de265_decoder_context*, de265_image* image, void*) {
    for (int c = 0; c < 3; ++c) {
        std::free(De265().de265_get_image_plane_user_data(image, c));
    }
}

de265_image_allocation kBlackPictures{GetBuffer, ReleaseBuffer};

// What libde265 says of a stream that does not affect its pictures.
bool Harmless(de265_error warning) {
    return warning == DE265_WARNING_NO_WPP_CANNOT_USE_MULTITHREADING ||
           warning == DE265_WARNING_WARNING_BUFFER_FULL ||
           warning == DE265_WARNING_NUMBER_OF_THREADS_LIMITED_TO_MAXIMUM ||
           warning == DE265_WARNING_SPS_MISSING_CANNOT_DECODE_SEI;
}

struct Decoder {
    de265_decoder_context* context = nullptr;
};

const char* Name() {
    return "Quiltor's libde265 HEVC decoder";
}

// Above libheif's own plugin's, which would otherwise be chosen.
constexpr int kPriority = 200;

int Supports(heif_compression_format format) {
    return format == heif_compression_HEVC ? kPriority : 0;
}

// Exceptions must not pass through libheif, so a failure to load or allocate comes back as an
// error. The unique_ptr owns the Decoder until the last step, and made is written only on success.
heif_error NewDecoder(void** made) {
    try {
        auto decoder = std::make_unique<Decoder>();
        decoder->context = De265().de265_new_decoder();
        if (decoder->context == nullptr) {
            return Failed(heif_suberror_Unspecified, "the decoder cannot be made");
        }
        De265().de265_set_image_allocation_functions(decoder->context, &kBlackPictures, nullptr);
        *made = decoder.release();
        return kOk;
    } catch (...) {
        return Failed(heif_suberror_Unspecified, "the decoder cannot be loaded");
    }
}

void FreeDecoder(void* decoder) {
    auto* owned = static_cast<Decoder*>(decoder);
    De265().de265_free_decoder(owned->context);
    delete owned;
}

// The stream as libheif gives it: NAL units, each after its length in four bytes.
heif_error PushData(void* decoder, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t at = 0; at < size;) {
        // Fewer than four bytes cannot hold a length. Comparing with what is left, here and below,
        // avoids a sum that could overflow.
        if (size - at < 4) {
            return Failed(heif_suberror_End_of_data, kEndsWithinAUnit);
        }
        // Big-endian: the bytes 00 00 01 2C give a unit of 300 bytes, so at moves on by 304 in
        // all.
        const std::uint32_t length = std::uint32_t{bytes[at]} << 24 |
                                     std::uint32_t{bytes[at + 1]} << 16 |
                                     std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
        at += 4;
        if (length > size - at) {
            return Failed(heif_suberror_End_of_data, kEndsWithinAUnit);
        }
        De265().de265_push_NAL(static_cast<Decoder*>(decoder)->context, bytes + at,
                               static_cast<int>(length), 0, nullptr);
        at += length;
    }
    return kOk;
}

// The colours the stream's own description gives, for a file that gives none of its own.
void SetCodedColours(const de265_image* picture, heif_image* image) {
    const Libheif& heif = LoadedHeif();
    heif_color_profile_nclx* nclx = heif.heif_nclx_color_profile_alloc();
    if (nclx == nullptr) {
        return;
    }
    // Numbers the description does not know are refused and left unspecified.
    heif.heif_nclx_color_profile_set_color_primaries(
        nclx, static_cast<std::uint16_t>(De265().de265_get_image_colour_primaries(picture)));
    heif.heif_nclx_color_profile_set_transfer_characteristics(
        nclx,
        static_cast<std::uint16_t>(De265().de265_get_image_transfer_characteristics(picture)));
    heif.heif_nclx_color_profile_set_matrix_coefficients(
        nclx, static_cast<std::uint16_t>(De265().de265_get_image_matrix_coefficients(picture)));
    nclx->full_range_flag =
        static_cast<std::uint8_t>(De265().de265_get_image_full_range_flag(picture));
    heif.heif_image_set_nclx_color_profile(image, nclx);
    heif.heif_nclx_color_profile_free(nclx);
}

// The picture's planes copied into a picture of libheif's, with its stream's colour description.
heif_error ToHeifImage(const de265_image* picture, heif_image** out) {
    const Libheif& heif = LoadedHeif();
    const int chroma = De265().de265_get_chroma_format(picture);
    const bool grey = chroma == de265_chroma_mono;
    // Both libraries number the chroma formats alike, 0 for grey, 1 for 4:2:0, 2 for 4:2:2 and 3
    // for 4:4:4, so the number is cast as it is.
    heif_error error = heif.heif_image_create(
        De265().de265_get_image_width(picture, 0), De265().de265_get_image_height(picture, 0),
        grey ? heif_colorspace_monochrome : heif_colorspace_YCbCr, static_cast<heif_chroma>(chroma),
        out);
    if (error.code != heif_error_Ok) {
        return error;
    }
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    const int depth = De265().de265_get_bits_per_pixel(picture, 0);
    for (int c = 0; c < (grey ? 1 : 3); ++c) {
        const int width = De265().de265_get_image_width(picture, c);
        const int height = De265().de265_get_image_height(picture, c);
        // Each plane is added with the depth of luma, and rowBytes is computed from it, so a
        // chroma plane of another depth would be copied with the wrong row length.
        if (De265().de265_get_bits_per_pixel(picture, c) != depth || width <= 0 || height <= 0) {
            heif.heif_image_release(*out);
            *out = nullptr;
            return Failed(heif_suberror_Invalid_image_size, kPlanesDiffer);
        }
        error = heif.heif_image_add_plane(*out, channels[c], width, height, depth);
        if (error.code != heif_error_Ok) {
            heif.heif_image_release(*out);
            *out = nullptr;
            return error;
        }
        int fromStride = 0;
        int toStride = 0;
        const std::uint8_t* from = De265().de265_get_image_plane(picture, c, &fromStride);
        std::uint8_t* to = heif.heif_image_get_plane(*out, channels[c], &toStride);
        const auto rowBytes = static_cast<std::size_t>(width) * (depth > 8 ? 2 : 1);
        // Row by row, because the two strides can differ: 100 samples at depth 10 copy 200 bytes a
        // row, whatever padding either side adds.
        for (int y = 0; y < height; ++y) {
            std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toStride,
                        from + static_cast<std::ptrdiff_t>(y) * fromStride, rowBytes);
        }
    }
    SetCodedColours(picture, *out);
    return kOk;
}

heif_error DecodeImage(void* decoder, heif_image** out) {
    de265_decoder_context* context = static_cast<Decoder*>(decoder)->context;
    *out = nullptr;
    // With sample adaptive offset on, libde265 decodes into pictures of its own allocation, not
    // the black ones handed to it: what a damaged stream leaves of them must not be old memory.
    const ZeroedAllocations zeroed;
    // Tells the decoder that no more data follows; without it, the last picture could be held back
    // while it waits for more.
    De265().de265_flush_data(context);
    for (int more = 1; more != 0;) {
        if (De265().de265_decode(context, &more) != DE265_OK) {
            break;
        }
        if (const de265_image* picture = De265().de265_get_next_picture(context)) {
            // A later picture replaces an earlier one, which is released first so that it does not
            // leak.
            if (*out != nullptr) {
                LoadedHeif().heif_image_release(*out);
            }
            // Copied before the release, after which libde265 may reuse the picture; the error is
            // checked only then, so that the release happens either way.
            const heif_error made = ToHeifImage(picture, out);
            De265().de265_release_next_picture(context);
            if (made.code != heif_error_Ok) {
                return made;
            }
        }
    }
    // Each call takes one warning off the queue, until DE265_OK says it is empty. A picture
    // already copied is still dropped if one of them is not harmless.
    for (de265_error warning = De265().de265_get_warning(context); warning != DE265_OK;
         warning = De265().de265_get_warning(context)) {
        if (!Harmless(warning)) {
            if (*out != nullptr) {
                LoadedHeif().heif_image_release(*out);
                *out = nullptr;
            }
            return Failed(heif_suberror_Unspecified, kDamaged);
        }
    }
    return *out != nullptr ? kOk : Failed(heif_suberror_Unspecified, kNoPicture);
}

void SetStrictDecoding(void*, int) {}

// There is nothing to set up or tear down, as libde265 is loaded on first use. Version 3 of the
// interface is the one that has id_name, by which this decoder is asked for.
const heif_decoder_plugin kHevcDecoder{
    .plugin_api_version = 3,
    .get_plugin_name = Name,
    .init_plugin = nullptr,
    .deinit_plugin = nullptr,
    .does_support_format = Supports,
    .new_decoder = NewDecoder,
    .free_decoder = FreeDecoder,
    .push_data = PushData,
    .decode_image = DecodeImage,
    .set_strict_decoding = SetStrictDecoding,
    .id_name = kHevcDecoderName,
};

} // namespace

const heif_decoder_plugin& HevcDecoder() {
    return kHevcDecoder;
}

std::span<const std::string_view> HevcDecoderReasons() {
    return kReasons;
}

} // namespace quiltor::formats
