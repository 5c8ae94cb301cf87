#pragma once

// JPEG XL files made with libjxl's encoder for the tests.
#include <cstdint>
#include <cstdlib>
#include <jxl/encode.h>
#include <string>
#include <vector>

namespace quiltor::test {

// A lossless JPEG XL of the first width x height 8-bit RGBA samples (RGB samples where it has no
// alpha), from the top, in sRGB or in the ICC profile given, with the orientation given (1 to 8,
// as EXIF's). libjxl 0.7's encoder writes no premultiplied alpha.
inline std::string EncodeJxl(int width, int height, const std::vector<std::uint8_t>& rgba,
                             int orientation = 1, const std::string& icc = "", bool alpha = true) {
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(width);
    info.ysize = static_cast<std::uint32_t>(height);
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.num_extra_channels = alpha ? 1 : 0;
    info.alpha_bits = alpha ? 8 : 0;
    info.uses_original_profile = JXL_TRUE;
    info.orientation = static_cast<JxlOrientation>(orientation);
    bool made = JxlEncoderSetBasicInfo(encoder, &info) == JXL_ENC_SUCCESS;
    if (icc.empty()) {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        made = made && JxlEncoderSetColorEncoding(encoder, &srgb) == JXL_ENC_SUCCESS;
    } else {
        made = made &&
               JxlEncoderSetICCProfile(encoder, reinterpret_cast<const std::uint8_t*>(icc.data()),
                                       icc.size()) == JXL_ENC_SUCCESS;
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    const std::uint32_t channels = alpha ? 4 : 3;
    const JxlPixelFormat format{channels, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    made = made && JxlEncoderSetFrameLossless(settings, JXL_TRUE) == JXL_ENC_SUCCESS &&
           JxlEncoderAddImageFrame(settings, &format, rgba.data(),
                                   static_cast<std::size_t>(width * height) * channels) ==
               JXL_ENC_SUCCESS;
    JxlEncoderCloseInput(encoder);
    std::string file(4096, '\0');
    std::size_t used = 0;
    for (JxlEncoderStatus status = JXL_ENC_NEED_MORE_OUTPUT;
         made && status == JXL_ENC_NEED_MORE_OUTPUT;) {
        file.resize(file.size() * 2);
        auto* next = reinterpret_cast<std::uint8_t*>(file.data()) + used;
        std::size_t left = file.size() - used;
        status = JxlEncoderProcessOutput(encoder, &next, &left);
        used = file.size() - left;
        made = status != JXL_ENC_ERROR;
    }
    JxlEncoderDestroy(encoder);
    if (!made) {
        std::abort();
    }
    file.resize(used);
    return file;
}

} // namespace quiltor::test
