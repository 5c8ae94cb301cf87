// WebP through libwebp: the file and its decoded pixels are held whole; the size is read from the
// first bytes and checked before the rest is read.
#include "picture/formats/ReaderInput.h"
#include "picture/formats/Readers.h"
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

class WebpPicture final : public StoredPicture {
public:
    WebpPicture(const WebPBitstreamFeatures& features, SourceInput& input, std::string start)
        : input_(input), start_(std::move(start)), animated_(features.has_animation != 0) {
        header_.width = static_cast<std::uint32_t>(features.width);
        header_.height = static_cast<std::uint32_t>(features.height);
        header_.alpha = features.has_alpha != 0 || animated_ ? Alpha::Straight : Alpha::None;
    }

    // Once its size is allowed, the file is read whole from its start, checked and decoded.
    void Start() override {
        rgba_.reset(new std::uint8_t[RgbaSize()]);
        if (animated_) {
            // Browsers show an animation's first frame; the frames after it are not read. Its
            // profile is not told, as Chromium draws the frames without it.
            const std::string read = ReadFirstFrame();
            const std::string file = FirstFrameFile(std::as_bytes(std::span(read)));
            DecodeFirstFrame(std::as_bytes(std::span(file)), rgba_.get(), Width(), Height());
            return;
        }
        const std::string file = ReadFile();
        CheckChunks(std::as_bytes(std::span(file)));
        Decode(std::as_bytes(std::span(file)));
        // Only an extended file (VP8X) can carry a profile.
        if (file.size() >= kRiffHeader + 4 && file.compare(kRiffHeader, 4, "VP8X") == 0) {
            header_.colours.icc = IccProfile(std::as_bytes(std::span(file)));
        }
    }

    void NextRow(std::span<std::uint8_t> row) override {
        std::copy_n(rgba_.get() + next_ * row.size(), row.size(), row.begin());
        ++next_;
    }

private:
    int Width() const { return static_cast<int>(header_.width); }
    int Height() const { return static_cast<int>(header_.height); }
    std::uint64_t Allowance() const {
        return InputAllowance(header_.width * header_.height, kWebpBytesPerPixel);
    }
    [[noreturn]] void RefuseMoreData() const {
        throw Error::Because(std::string(messages::kWebpNotValid),
                             messages::MoreDataThanPicture(header_.width, header_.height));
    }

    // Reads the file up to the size its RIFF header gives, no further, and no more than a
    // picture of its size can need.
    std::string ReadFile() {
        const std::uint64_t declared = RiffFileSize(std::as_bytes(std::span(start_)));
        if (declared > Allowance()) {
            RefuseMoreData();
        }
        std::string file = std::move(start_);
        file.resize(std::min<std::size_t>(file.size(), declared));
        // A file that ends before its RIFF header says is left to the decoder to refuse.
        HoldFirstBytes(input_, file, static_cast<std::size_t>(declared));
        return file;
    }

    // Reads an animation's chunks up to the end of its first frame, no further, and no more than
    // a picture of its size can need.
    std::string ReadFirstFrame() {
        std::string file = std::move(start_);
        std::size_t at = kRiffHeader;
        while (HoldFirstBytes(input_, file, at + kChunkHeader)) {
            const std::string_view name(file.data() + at, 4);
            const std::uint64_t size =
                le::U32(reinterpret_cast<const std::byte*>(file.data()) + at + 4);
            const std::uint64_t end = at + kChunkHeader + size + (size & 1);
            if (end > Allowance()) {
                RefuseMoreData();
            }
            if (!HoldFirstBytes(input_, file, static_cast<std::size_t>(end))) {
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

    std::size_t RgbaSize() const { return header_.width * header_.height * 4; }

    void Decode(std::span<const std::byte> file) {
        WebPDecoderConfig config;
        if (WebPInitDecoderConfig(&config) == 0) {
            Refuse(VP8_STATUS_INVALID_PARAM);
        }
        // Decoded into memory of our own, as RGBA bytes, left unset for the decoder to write.
        config.output.colorspace = MODE_RGBA;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = rgba_.get();
        config.output.u.RGBA.stride = Width() * 4;
        config.output.u.RGBA.size = RgbaSize();
        const VP8StatusCode status =
            WebPDecode(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), &config);
        WebPFreeDecBuffer(&config.output);
        if (status != VP8_STATUS_OK) {
            Refuse(status);
        }
    }

    SourceInput& input_;
    std::string start_; // the first bytes, read for the header
    bool animated_;
    std::unique_ptr<std::uint8_t[]> rgba_;
    std::size_t next_ = 0;
};

} // namespace

std::unique_ptr<StoredPicture> ReadWebp(SourceInput& input, std::uint64_t) {
    std::string start(kHeaderBytes, '\0');
    start.resize(input.Read(std::as_writable_bytes(std::span(start))));
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(
        reinterpret_cast<const std::uint8_t*>(start.data()), start.size(), &features);
    if (status != VP8_STATUS_OK) {
        Refuse(status);
    }
    return std::make_unique<WebpPicture>(features, input, std::move(start));
}

} // namespace quiltor::formats
