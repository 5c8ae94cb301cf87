#pragma once

// Pictures of other formats made by their own libraries, with the exact samples a test asks
// for, so that what the converter reads can be compared with a bitmap of the pixels it should
// give. Failures of the libraries abort: the inputs are the tests' own.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <webp/encode.h>
#include <webp/mux.h>

namespace quiltor::test {

// A PNG's header and samples: channels a pixel, each 0 .. 2^depth - 1, row after row from the
// top; a palette (0xRRGGBB) and its alphas for colour type 3; tRNS as a colour key otherwise.
struct PngPicture {
    int width = 1;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlaced = false;
    std::vector<std::uint16_t> samples{};
    std::vector<std::uint32_t> palette{};
    std::vector<std::uint8_t> paletteAlpha{};
    std::vector<std::uint16_t> colourKey{}; // grey, or red, green and blue
    std::string exif{};                     // an eXIf chunk's bytes, before the pixels
    std::string icc{};                      // an iCCP chunk's profile
    double gamma = 0;                       // a gAMA chunk's, when not 0
    std::vector<double> primaries{};        // a cHRM chunk's: white, red, green, blue, x then y
    bool srgb = false;                      // an sRGB chunk

    int Channels() const {
        switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
        }
    }

    // One row as stored: samples packed from the high bit below 8 bits, big-endian at 16.
    std::vector<png_byte> StoredRow(int y) const {
        const int count = width * Channels();
        std::vector<png_byte> row(static_cast<std::size_t>((count * depth + 7) / 8));
        for (int i = 0; i < count; ++i) {
            const std::uint16_t value = samples[static_cast<std::size_t>(y * count + i)];
            if (depth == 16) {
                row[static_cast<std::size_t>(2 * i)] = static_cast<png_byte>(value >> 8);
                row[static_cast<std::size_t>(2 * i + 1)] = static_cast<png_byte>(value);
            } else if (depth == 8) {
                row[static_cast<std::size_t>(i)] = static_cast<png_byte>(value);
            } else {
                const int bit = i * depth;
                row[static_cast<std::size_t>(bit / 8)] |=
                    static_cast<png_byte>(value << (8 - depth - bit % 8));
            }
        }
        return row;
    }

    std::string Encode() const {
        std::string file;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(
            png, &file,
            [](png_structp p, png_bytep data, size_t size) {
                static_cast<std::string*>(png_get_io_ptr(p))
                    ->append(reinterpret_cast<const char*>(data), size);
            },
            nullptr);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        std::vector<png_color> colours;
        for (const std::uint32_t rgb : palette) {
            colours.push_back({static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                               static_cast<png_byte>(rgb)});
        }
        if (!colours.empty()) {
            png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        }
        png_color_16 key{};
        if (!colourKey.empty()) {
            key.gray = colourKey[0];
            if (colourKey.size() == 3) {
                key.red = colourKey[0];
                key.green = colourKey[1];
                key.blue = colourKey[2];
            }
        }
        if (!paletteAlpha.empty() || !colourKey.empty()) {
            png_set_tRNS(png, info, paletteAlpha.empty() ? nullptr : paletteAlpha.data(),
                         static_cast<int>(paletteAlpha.size()), colourKey.empty() ? nullptr : &key);
        }
        if (!exif.empty()) {
            std::string chunk = exif; // libpng takes it as writable
            png_set_eXIf_1(png, info, static_cast<png_uint_32>(chunk.size()),
                           reinterpret_cast<png_bytep>(chunk.data()));
        }
        if (!icc.empty()) {
            png_set_iCCP(png, info, "profile", PNG_COMPRESSION_TYPE_BASE,
                         reinterpret_cast<png_const_bytep>(icc.data()),
                         static_cast<png_uint_32>(icc.size()));
        }
        if (gamma > 0) {
            png_set_gAMA(png, info, gamma);
        }
        if (primaries.size() == 8) {
            const auto& p = primaries;
            png_set_cHRM(png, info, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        }
        if (srgb) {
            png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        }
        png_write_info(png, info);
        const int passes = png_set_interlace_handling(png);
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < height; ++y) {
                std::vector<png_byte> row = StoredRow(y);
                png_write_row(png, row.data());
            }
        }
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return file;
    }
};

// A lossless WebP of 8-bit RGBA pixels, row after row from the top.
inline std::string EncodeWebpLossless(int width, int height,
                                      const std::vector<std::uint8_t>& rgba) {
    std::uint8_t* output = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    std::string file(reinterpret_cast<const char*>(output), size);
    WebPFree(output);
    return file;
}

// A WebP with an ICCP chunk holding the profile.
inline std::string WithIccProfile(const std::string& webp, const std::string& icc) {
    const WebPData image{reinterpret_cast<const std::uint8_t*>(webp.data()), webp.size()};
    const WebPData profile{reinterpret_cast<const std::uint8_t*>(icc.data()), icc.size()};
    WebPMux* mux = WebPMuxNew();
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxSetImage(mux, &image, 1) != WEBP_MUX_OK ||
        WebPMuxSetChunk(mux, "ICCP", &profile, 1) != WEBP_MUX_OK ||
        WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK) {
        std::abort();
    }
    std::string file(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return file;
}

// An animated WebP of lossless frames, each the whole canvas in RGBA, shown 100 ms apart.
inline std::string EncodeWebpAnimation(int width, int height,
                                       const std::vector<std::vector<std::uint8_t>>& frames) {
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) {
        std::abort();
    }
    config.lossless = 1;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    int timestamp = 0;
    for (const auto& rgba : frames) {
        WebPPicture frame;
        WebPPictureInit(&frame);
        frame.use_argb = 1;
        frame.width = width;
        frame.height = height;
        if (!WebPPictureImportRGBA(&frame, rgba.data(), width * 4) ||
            !WebPAnimEncoderAdd(encoder, &frame, timestamp, &config)) {
            std::abort();
        }
        WebPPictureFree(&frame);
        timestamp += 100;
    }
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) ||
        !WebPAnimEncoderAssemble(encoder, &data)) {
        std::abort();
    }
    std::string file(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return file;
}

// A GIF of palette indices, the palette 0xRRGGBB entries (a power of two of them), with a
// transparent index when one is given and its frame placed on a larger screen when asked.
struct GifPicture {
    int width = 1;
    int height = 1;
    std::vector<std::uint8_t> indices{};
    std::vector<std::uint32_t> palette{};
    int transparent = -1;
    bool interlaced = false;
    int screenWidth = 0; // 0: the frame's own size
    int screenHeight = 0;
    int left = 0;
    int top = 0;
    bool secondFrame = false; // a later frame, which must not show

    std::string Encode() const {
        std::string file;
        int error = 0;
        GifFileType* gif = EGifOpen(
            &file,
            [](GifFileType* g, const GifByteType* data, int size) {
                static_cast<std::string*>(g->UserData)
                    ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
                return size;
            },
            &error);
        std::vector<GifColorType> colours;
        for (const std::uint32_t rgb : palette) {
            colours.push_back({static_cast<GifByteType>(rgb >> 16),
                               static_cast<GifByteType>(rgb >> 8), static_cast<GifByteType>(rgb)});
        }
        ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
        EGifSetGifVersion(gif, true);
        EGifPutScreenDesc(gif, screenWidth > 0 ? screenWidth : width,
                          screenHeight > 0 ? screenHeight : height, 8, 0, map);
        PutFrame(gif, transparent);
        if (secondFrame) {
            PutFrame(gif, -1, true);
        }
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
        return file;
    }

private:
    void PutFrame(GifFileType* gif, int transparentIndex, bool blank = false) const {
        GraphicsControlBlock control{};
        control.TransparentColor = transparentIndex >= 0 ? transparentIndex : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
        EGifPutImageDesc(gif, left, top, width, height, interlaced, nullptr);
        constexpr int kStart[] = {0, 4, 2, 1};
        constexpr int kStep[] = {8, 8, 4, 2};
        std::vector<int> order;
        for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
            for (int y = interlaced ? kStart[pass] : 0; y < height;
                 y += interlaced ? kStep[pass] : 1) {
                order.push_back(y);
            }
        }
        for (const int y : order) {
            std::vector<GifPixelType> line(indices.begin() + y * width,
                                           indices.begin() + (y + 1) * width);
            if (blank) {
                std::fill(line.begin(), line.end(), 0);
            }
            EGifPutLine(gif, line.data(), width);
        }
    }
};

// A baseline JPEG of 8-bit samples, row after row from the top, in the colour space given
// (JCS_RGB, JCS_GRAYSCALE or JCS_CMYK, which libjpeg marks as Adobe's, inverted).
inline std::string EncodeJpeg(int width, int height, J_COLOR_SPACE space, int components,
                              const std::vector<std::uint8_t>& samples, int quality,
                              bool progressive = false, const std::string& app1 = "",
                              const std::string& icc = "") {
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compress, &buffer, &size);
    compress.image_width = static_cast<JDIMENSION>(width);
    compress.image_height = static_cast<JDIMENSION>(height);
    compress.input_components = components;
    compress.in_color_space = space;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, quality, TRUE);
    if (progressive) {
        jpeg_simple_progression(&compress);
    }
    jpeg_start_compress(&compress, TRUE);
    if (!app1.empty()) {
        jpeg_write_marker(&compress, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                          static_cast<unsigned int>(app1.size()));
    }
    if (!icc.empty()) {
        jpeg_write_icc_profile(&compress, reinterpret_cast<const JOCTET*>(icc.data()),
                               static_cast<unsigned int>(icc.size()));
    }
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + y * width * components);
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    std::string file(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&compress);
    std::free(buffer);
    return file;
}

// An APP1 block of EXIF data whose first directory holds one entry, the orientation, as a camera
// writes it (little-endian).
inline std::string ExifWithOrientation(std::uint16_t orientation) {
    return std::string("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24) +
           static_cast<char>(orientation & 0xFF) + static_cast<char>(orientation >> 8) +
           std::string(6, '\0');
}

} // namespace quiltor::test
