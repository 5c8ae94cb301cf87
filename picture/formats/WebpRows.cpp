// WebP through libwebp: the file and its decoded pixels are held whole; the size is read from the
// first bytes and checked before the rest is read.
#include "picture/formats/FormatRows.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <vector>
#include <webp/decode.h>

namespace quiltor::formats {

namespace {

// libwebp answers with a status code alone; these are its meanings.
const char* StatusText(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
        return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
        return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "unsupported feature";
    case VP8_STATUS_SUSPENDED:
        return "suspended";
    case VP8_STATUS_USER_ABORT:
        return "user abort";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "not enough data";
    case VP8_STATUS_OK:
        break;
    }
    return "ok";
}

[[noreturn]] void Refuse(VP8StatusCode status) {
    throw Error::Because(std::string(messages::kWebpNotValid), StatusText(status));
}

// Enough bytes for any WebP's headers up to its size.
constexpr std::size_t kHeaderBytes = 64 * 1024;

class WebpRows final : public DecodedRows {
public:
    WebpRows(const WebPBitstreamFeatures& features, SourceInput& input, std::string bytes,
             Colour background, std::uint64_t maxPixels)
        : DecodedRows(static_cast<std::uint32_t>(features.width),
                      static_cast<std::uint32_t>(features.height), maxPixels),
          background_(background) {
        if (features.has_animation) {
            // Only still pictures are read.
            Refuse(VP8_STATUS_UNSUPPORTED_FEATURE);
        }
        bytes += input.ReadRest();
        WebPDecoderConfig config;
        if (WebPInitDecoderConfig(&config) == 0) {
            Refuse(VP8_STATUS_INVALID_PARAM);
        }
        // Decoded into memory of our own, as RGBA bytes; each row becomes colours when asked.
        rgba_.resize(static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()) * 4);
        config.output.colorspace = MODE_RGBA;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = rgba_.data();
        config.output.u.RGBA.stride = Width() * 4;
        config.output.u.RGBA.size = rgba_.size();
        const VP8StatusCode status =
            WebPDecode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &config);
        WebPFreeDecBuffer(&config.output);
        if (status != VP8_STATUS_OK) {
            Refuse(status);
        }
    }

    void NextRow(std::span<Colour> row) override {
        RgbaToColours(rgba_.data() + next_ * static_cast<std::size_t>(Width()) * 4, row,
                      background_);
        ++next_;
    }

private:
    Colour background_;
    std::vector<std::uint8_t> rgba_;
    std::size_t next_ = 0;
};

} // namespace

std::unique_ptr<DecodedRows> OpenWebpRows(SourceInput& input, Colour background,
                                          std::uint64_t maxPixels) {
    std::string bytes(kHeaderBytes, '\0');
    bytes.resize(input.Read(std::as_writable_bytes(std::span(bytes))));
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &features);
    if (status != VP8_STATUS_OK) {
        Refuse(status);
    }
    return std::make_unique<WebpRows>(features, input, std::move(bytes), background, maxPixels);
}

} // namespace quiltor::formats
