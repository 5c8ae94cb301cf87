// What libwebpdemux reads of a WebP: the first frame of an animation, through its animation
// decoder, which draws each frame on the canvas as browsers do (offsets, blending, disposal), and
// the ICC profile.
#include "picture/formats/WebpDemux.h"

#include "platform/Error.h"
#include "platform/LittleEndian.h"
#include "platform/LoadedLibrary.h"
#include "platform/Messages.h"

#include <cstring>
#include <memory>
#include <webp/demux.h>

namespace quiltor::formats {

namespace {

constexpr std::size_t kRiffHeader = 12;
constexpr std::size_t kChunkHeader = 8;

[[noreturn]] void Refuse(const char* reason) {
    throw Error::Because(std::string(messages::kWebpNotValid), reason);
}

struct Demux {
    decltype(&WebPAnimDecoderOptionsInitInternal) initOptions;
    decltype(&WebPAnimDecoderNewInternal) create;
    decltype(&WebPAnimDecoderGetInfo) getInfo;
    decltype(&WebPAnimDecoderGetNext) getNext;
    decltype(&WebPAnimDecoderDelete) destroy;
    decltype(&WebPDemuxInternal) open;
    decltype(&WebPDemuxGetChunk) chunk;
    decltype(&WebPDemuxReleaseChunkIterator) releaseChunk;
    decltype(&WebPDemuxDelete) close;
};

const Demux& LoadDemux() {
    static const Demux demux = [] {
        const LoadedLibrary library(QUILTOR_WEBPDEMUX_SONAME, "Cannot load the WebP animation "
                                                              "decoder");
        return Demux{
            .initOptions = library.Get<decltype(&WebPAnimDecoderOptionsInitInternal)>(
                "WebPAnimDecoderOptionsInitInternal"),
            .create =
                library.Get<decltype(&WebPAnimDecoderNewInternal)>("WebPAnimDecoderNewInternal"),
            .getInfo = library.Get<decltype(&WebPAnimDecoderGetInfo)>("WebPAnimDecoderGetInfo"),
            .getNext = library.Get<decltype(&WebPAnimDecoderGetNext)>("WebPAnimDecoderGetNext"),
            .destroy = library.Get<decltype(&WebPAnimDecoderDelete)>("WebPAnimDecoderDelete"),
            .open = library.Get<decltype(&WebPDemuxInternal)>("WebPDemuxInternal"),
            .chunk = library.Get<decltype(&WebPDemuxGetChunk)>("WebPDemuxGetChunk"),
            .releaseChunk = library.Get<decltype(&WebPDemuxReleaseChunkIterator)>(
                "WebPDemuxReleaseChunkIterator"),
            .close = library.Get<decltype(&WebPDemuxDelete)>("WebPDemuxDelete")};
    }();
    return demux;
}

} // namespace

std::string FirstFrameFile(std::span<const std::byte> file) {
    std::size_t at = kRiffHeader;
    while (at + kChunkHeader <= file.size()) {
        const std::string_view name(reinterpret_cast<const char*>(file.data() + at), 4);
        const std::uint64_t size = le::U32(file.data() + at + 4);
        if (size > file.size() - at - kChunkHeader) {
            break;
        }
        at += kChunkHeader + static_cast<std::size_t>(size + (size & 1));
        if (name == "ANMF") {
            std::string first(reinterpret_cast<const char*>(file.data()),
                              std::min(at, file.size()));
            const auto riff = static_cast<std::uint32_t>(first.size() - kChunkHeader);
            for (int i = 0; i < 4; ++i) {
                first[4 + static_cast<std::size_t>(i)] = static_cast<char>(riff >> (8 * i) & 0xFF);
            }
            return first;
        }
    }
    Refuse("not enough data");
}

void DecodeFirstFrame(std::span<const std::byte> file, std::uint8_t* rgba, int width, int height) {
    const Demux& demux = LoadDemux();
    WebPAnimDecoderOptions options;
    if (demux.initOptions(&options, WEBP_DEMUX_ABI_VERSION) == 0) {
        Refuse("invalid parameter");
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{.bytes = reinterpret_cast<const std::uint8_t*>(file.data()),
                        .size = file.size()};
    const std::unique_ptr<WebPAnimDecoder, decltype(demux.destroy)> decoder(
        demux.create(&data, &options, WEBP_DEMUX_ABI_VERSION), demux.destroy);
    WebPAnimInfo info;
    if (!decoder || demux.getInfo(decoder.get(), &info) == 0) {
        Refuse("bitstream error");
    }
    if (info.canvas_width != static_cast<std::uint32_t>(width) ||
        info.canvas_height != static_cast<std::uint32_t>(height)) {
        Refuse("bitstream error");
    }
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (demux.getNext(decoder.get(), &canvas, &timestamp) == 0) {
        Refuse("bitstream error");
    }
    std::memcpy(rgba, canvas,
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
}

std::string IccProfile(std::span<const std::byte> file) {
    const Demux& demux = LoadDemux();
    const WebPData data{.bytes = reinterpret_cast<const std::uint8_t*>(file.data()),
                        .size = file.size()};
    // Partial: an animation's bytes end after its first frame.
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    const std::unique_ptr<WebPDemuxer, decltype(demux.close)> demuxer(
        demux.open(&data, 1, &state, WEBP_DEMUX_ABI_VERSION), demux.close);
    if (!demuxer) {
        return {};
    }
    WebPChunkIterator chunk;
    if (demux.chunk(demuxer.get(), "ICCP", 1, &chunk) == 0) {
        return {};
    }
    std::string profile(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size);
    demux.releaseChunk(&chunk);
    return profile;
}

} // namespace quiltor::formats
