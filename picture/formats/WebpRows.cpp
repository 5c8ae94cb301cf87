// WebP through libwebp: the file and its decoded pixels are held whole; the size is read from the
// first bytes and checked before the rest is read.
#include "picture/formats/FormatRows.h"
#include "picture/formats/SrgbTransform.h"
#include "picture/formats/WebpDemux.h"
#include "platform/Error.h"
#include "platform/LittleEndian.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cstring>
#include <memory>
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
// The RIFF header: "RIFF", the size of what follows, "WEBP".
constexpr std::size_t kRiffHeader = 12;
constexpr std::size_t kChunkHeader = 8;
// The most bytes a pixel takes in a WebP file: lossless at its worst, with room to spare.
constexpr unsigned kBytesPerPixel = 8;

// The bytes the file's RIFF header says it holds, the header included.
std::uint64_t RiffFileSize(std::span<const std::byte> start) {
    if (start.size() < kRiffHeader) {
        Refuse(VP8_STATUS_NOT_ENOUGH_DATA);
    }
    const std::uint64_t size = le::U32(start.data() + 4);
    return kChunkHeader + size + (size & 1);
}

// Every chunk lies whole within the bytes and one holds a picture; checked before any memory is
// taken for its pixels.
void CheckChunks(std::span<const std::byte> file) {
    bool picture = false;
    std::size_t at = kRiffHeader;
    while (at + kChunkHeader <= file.size()) {
        const std::string_view name(reinterpret_cast<const char*>(file.data() + at), 4);
        const std::uint64_t size = le::U32(file.data() + at + 4);
        if (size > file.size() - at - kChunkHeader) {
            Refuse(VP8_STATUS_NOT_ENOUGH_DATA);
        }
        picture = picture || name == "VP8 " || name == "VP8L";
        at += kChunkHeader + static_cast<std::size_t>(size + (size & 1));
    }
    if (!picture) {
        Refuse(VP8_STATUS_NOT_ENOUGH_DATA);
    }
}

class WebpRows final : public DecodedRows {
public:
    // Once its size is allowed, the file is read whole from its start, checked and decoded.
    WebpRows(const WebPBitstreamFeatures& features, SourceInput& input, std::string start,
             Colour background, std::uint64_t maxPixels)
        : DecodedRows("WebP", static_cast<std::uint32_t>(features.width),
                      static_cast<std::uint32_t>(features.height), maxPixels),
          background_(background) {
        if (features.has_animation) {
            // Browsers show an animation's first frame; the frames after it are not read.
            const std::string read = ReadFirstFrame(input, std::move(start));
            const std::string file = FirstFrameFile(std::as_bytes(std::span(read)));
            rgba_.reset(new std::uint8_t[RgbaSize()]);
            // Its profile is left alone, as Chromium leaves it.
            DecodeFirstFrame(std::as_bytes(std::span(file)), rgba_.get(), Width(), Height());
            return;
        }
        const std::string file = ReadFile(input, std::move(start));
        CheckChunks(std::as_bytes(std::span(file)));
        Decode(std::as_bytes(std::span(file)));
        ToSrgb(std::as_bytes(std::span(file)));
    }

    void NextRow(std::span<Colour> row) override {
        RgbaToColours(rgba_.get() + next_ * static_cast<std::size_t>(Width()) * 4, row,
                      background_);
        ++next_;
    }

private:
    // Reads the file up to the size its RIFF header gives, no further, and no more than a
    // picture of its size can need.
    std::string ReadFile(SourceInput& input, std::string file) const {
        BoundInputByPicture(input, messages::kWebpNotValid, static_cast<std::uint64_t>(Width()),
                            static_cast<std::uint64_t>(Height()), kBytesPerPixel);
        const std::uint64_t declared = RiffFileSize(std::as_bytes(std::span(file)));
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(Width()) * static_cast<std::uint64_t>(Height());
        if (declared > InputAllowance(pixels, kBytesPerPixel)) {
            throw Error::Because(
                std::string(messages::kWebpNotValid),
                messages::MoreDataThanPicture(static_cast<std::uint64_t>(Width()),
                                              static_cast<std::uint64_t>(Height())));
        }
        file.resize(std::min<std::size_t>(file.size(), declared));
        // A file that ends before its RIFF header says is left to the decoder to refuse.
        HoldFirstBytes(input, file, static_cast<std::size_t>(declared));
        return file;
    }

    // Reads an animation's chunks up to the end of its first frame, no further, and no more than
    // a picture of its size can need.
    std::string ReadFirstFrame(SourceInput& input, std::string file) const {
        BoundInputByPicture(input, messages::kWebpNotValid, static_cast<std::uint64_t>(Width()),
                            static_cast<std::uint64_t>(Height()), kBytesPerPixel);
        std::size_t at = kRiffHeader;
        while (HoldFirstBytes(input, file, at + kChunkHeader)) {
            const std::string_view name(file.data() + at, 4);
            const std::uint64_t size =
                le::U32(reinterpret_cast<const std::byte*>(file.data()) + at + 4);
            const std::uint64_t end = at + kChunkHeader + size + (size & 1);
            if (end > InputAllowance(static_cast<std::uint64_t>(Width()) *
                                         static_cast<std::uint64_t>(Height()),
                                     kBytesPerPixel)) {
                throw Error::Because(
                    std::string(messages::kWebpNotValid),
                    messages::MoreDataThanPicture(static_cast<std::uint64_t>(Width()),
                                                  static_cast<std::uint64_t>(Height())));
            }
            if (!HoldFirstBytes(input, file, static_cast<std::size_t>(end))) {
                break;
            }
            at = static_cast<std::size_t>(end);
            if (name == "ANMF") {
                break;
            }
        }
        file.resize(std::min(file.size(), at));
        return file;
    }

    // Only an extended file (VP8X) can carry a profile.
    void ToSrgb(std::span<const std::byte> file) {
        if (file.size() < kRiffHeader + 4 ||
            std::memcmp(file.data() + kRiffHeader, "VP8X", 4) != 0) {
            return;
        }
        const std::string icc = IccProfile(file);
        if (icc.empty()) {
            return;
        }
        if (const auto transform = SrgbTransform::FromIcc(std::as_bytes(std::span(icc)))) {
            transform->Apply(rgba_.get(), RgbaSize() / 4);
        }
    }

    std::size_t RgbaSize() const {
        return static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()) * 4;
    }

    void Decode(std::span<const std::byte> file) {
        WebPDecoderConfig config;
        if (WebPInitDecoderConfig(&config) == 0) {
            Refuse(VP8_STATUS_INVALID_PARAM);
        }
        // Decoded into memory of our own, as RGBA bytes, left unset for the decoder to write;
        // each row becomes colours when asked.
        const std::size_t size = RgbaSize();
        rgba_.reset(new std::uint8_t[size]);
        config.output.colorspace = MODE_RGBA;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = rgba_.get();
        config.output.u.RGBA.stride = Width() * 4;
        config.output.u.RGBA.size = size;
        const VP8StatusCode status =
            WebPDecode(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), &config);
        WebPFreeDecBuffer(&config.output);
        if (status != VP8_STATUS_OK) {
            Refuse(status);
        }
    }

    Colour background_;
    std::unique_ptr<std::uint8_t[]> rgba_;
    std::size_t next_ = 0;
};

} // namespace

std::unique_ptr<DecodedRows> OpenWebpRows(SourceInput& input, Colour background,
                                          std::uint64_t maxPixels) {
    std::string start(kHeaderBytes, '\0');
    start.resize(input.Read(std::as_writable_bytes(std::span(start))));
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(
        reinterpret_cast<const std::uint8_t*>(start.data()), start.size(), &features);
    if (status != VP8_STATUS_OK) {
        Refuse(status);
    }
    return std::make_unique<WebpRows>(features, input, std::move(start), background, maxPixels);
}

} // namespace quiltor::formats
