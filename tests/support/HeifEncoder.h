#pragma once

// AVIF and HEIC files made with libheif's own encoders (aom, x265) for the tests.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <libheif/heif.h>
#include <string>
#include <vector>

namespace quiltor::test {

// A picture of 8-bit RGB pixels, row after row from the top, at the best lossy quality, with an
// ICC profile when one is given.
inline std::string EncodeHeif(heif_compression_format format, int width, int height,
                              const std::vector<std::uint8_t>& rgb, const std::string& icc = "") {
    const auto check = [](heif_error error) {
        if (error.code != heif_error_Ok) {
            std::abort();
        }
    };
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    check(heif_context_get_encoder_for_format(context, format, &encoder));
    check(heif_encoder_set_lossy_quality(encoder, 100));
    heif_image* image = nullptr;
    check(
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image));
    check(heif_image_add_plane(image, heif_channel_interleaved, width, height, 8));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        std::copy_n(rgb.begin() + y * width * 3, width * 3, plane + y * stride);
    }
    if (!icc.empty()) {
        check(heif_image_set_raw_color_profile(image, "prof", icc.data(), icc.size()));
    }
    check(heif_context_encode_image(context, image, encoder, nullptr, nullptr));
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

} // namespace quiltor::test
