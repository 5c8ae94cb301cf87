#pragma once

// AVIF and HEIC files made with libheif's own encoders (aom, x265) for the tests.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <libheif/heif.h>
#include <optional>
#include <string>
#include <vector>

namespace quiltor::test {

// What a HEIF file says of its picture besides its pixels.
struct HeifOptions {
    std::string icc{};                  // an ICC profile
    std::optional<int> nclxPrimaries{}; // or coded primaries (the transfer sRGB's)
    int orientation = 1;                // as EXIF's, written as irot and imir boxes
    bool alpha = false;                 // the pixels are RGBA
    bool premultiplied = false;         // and their colours multiplied by their alpha
};

// A picture of 8-bit RGB or RGBA pixels, row after row from the top, at the best lossy quality.
inline std::string EncodeHeif(heif_compression_format format, int width, int height,
                              const std::vector<std::uint8_t>& pixels,
                              const HeifOptions& options = {}) {
    const auto check = [](heif_error error) {
        if (error.code != heif_error_Ok) {
            std::abort();
        }
    };
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    check(heif_context_get_encoder_for_format(context, format, &encoder));
    check(heif_encoder_set_lossy_quality(encoder, 100));
    const int channels = options.alpha ? 4 : 3;
    heif_image* image = nullptr;
    check(heif_image_create(
        width, height, heif_colorspace_RGB,
        options.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image));
    check(heif_image_add_plane(image, heif_channel_interleaved, width, height, 8));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        std::copy_n(pixels.begin() + y * width * channels, width * channels, plane + y * stride);
    }
    heif_image_set_premultiplied_alpha(image, options.premultiplied ? 1 : 0);
    if (!options.icc.empty()) {
        check(heif_image_set_raw_color_profile(image, "prof", options.icc.data(),
                                               options.icc.size()));
    }
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    nclx->color_primaries = static_cast<heif_color_primaries>(options.nclxPrimaries.value_or(1));
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    heif_image_set_nclx_color_profile(image, nclx);
    heif_nclx_color_profile_free(nclx);
    heif_encoding_options* encoding = heif_encoding_options_alloc();
    encoding->image_orientation = static_cast<heif_orientation>(options.orientation);
    // The nclx box is written where no profile is, in HEIC too, as cameras write it.
    encoding->save_two_colr_boxes_when_ICC_and_nclx_available = 0;
    encoding->macOS_compatibility_workaround_no_nclx_profile = 0;
    check(heif_context_encode_image(context, image, encoder, encoding, nullptr));
    heif_encoding_options_free(encoding);
    std::string file;
    heif_writer writer{.writer_api_version = 1,
                       .write = [](heif_context*, const void* data, std::size_t size, void* out) {
                           static_cast<std::string*>(out)->append(static_cast<const char*>(data),
                                                                  size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                       }};
    check(heif_context_write(context, &writer, &file));
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return file;
}

// The same with an ICC profile alone, the way the older tests ask.
inline std::string EncodeHeif(heif_compression_format format, int width, int height,
                              const std::vector<std::uint8_t>& rgb, const std::string& icc) {
    return EncodeHeif(format, width, height, rgb, HeifOptions{.icc = icc});
}

} // namespace quiltor::test
