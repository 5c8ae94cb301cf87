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
// A chunk starts with a four-letter name and a little-endian 32-bit size, which counts neither
// this header nor the padding.
constexpr std::size_t kChunkHeader = 8;

[[noreturn]] void Refuse(const char* reason) {
    throw Error::Because(std::string(messages::kWebpNotValid), reason);
}

// The names ending in Internal are what the inline functions of webp/demux.h call, so the callers
// below pass WEBP_DEMUX_ABI_VERSION themselves.
struct Demux final : LoadedLibrary {
    Demux() : LoadedLibrary(QUILTOR_WEBPDEMUX_SONAME, "Cannot load the WebP animation decoder") {}

    QUILTOR_LOADED_FUNCTION(WebPAnimDecoderOptionsInitInternal);
    QUILTOR_LOADED_FUNCTION(WebPAnimDecoderNewInternal);
    QUILTOR_LOADED_FUNCTION(WebPAnimDecoderGetInfo);
    QUILTOR_LOADED_FUNCTION(WebPAnimDecoderGetNext);
    QUILTOR_LOADED_FUNCTION(WebPAnimDecoderDelete);
    QUILTOR_LOADED_FUNCTION(WebPDemuxInternal);
    QUILTOR_LOADED_FUNCTION(WebPDemuxGetChunk);
    QUILTOR_LOADED_FUNCTION(WebPDemuxReleaseChunkIterator);
    QUILTOR_LOADED_FUNCTION(WebPDemuxDelete);
};

} // namespace

std::string FirstFrameFile(std::span<const std::byte> file) {
    std::size_t at = kRiffHeader;
    while (at + kChunkHeader <= file.size()) {
        const std::string_view name(reinterpret_cast<const char*>(file.data() + at), 4);
        const std::uint64_t size = le::U32(file.data() + at + 4);
        // Compared by subtraction, which cannot wrap because the loop condition has already found
        // room for the chunk header.
        if (size > file.size() - at - kChunkHeader) {
            break;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += kChunkHeader + static_cast<std::size_t>(size + (size & 1));
        if (name == "ANMF") {
            // The last chunk's padding byte may be absent, putting at one past the end; hence the
            // min.
            std::string first(reinterpret_cast<const char*>(file.data()),
                              std::min(at, file.size()));
            // The old RIFF size still counts the frames cut off, so it is rewritten. It leaves out
            // the first 8 bytes: a cut of 1000 bytes stores 992, as E0 03 00 00.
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
    const Demux& demux = LoadedOnce<Demux>();
    WebPAnimDecoderOptions options;
    if (demux.WebPAnimDecoderOptionsInitInternal(&options, WEBP_DEMUX_ABI_VERSION) == 0) {
        Refuse("invalid parameter");
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{.bytes = reinterpret_cast<const std::uint8_t*>(file.data()),
                        .size = file.size()};
    // Deletes the decoder on every way out, a Refuse included. The decoder refers to the file's
    // bytes, which must stay in place until then.
    const std::unique_ptr<WebPAnimDecoder, decltype(demux.WebPAnimDecoderDelete)> decoder(
        demux.WebPAnimDecoderNewInternal(&data, &options, WEBP_DEMUX_ABI_VERSION),
        demux.WebPAnimDecoderDelete);
    WebPAnimInfo info;
    if (!decoder || demux.WebPAnimDecoderGetInfo(decoder.get(), &info) == 0) {
        Refuse("bitstream error");
    }
    // rgba was sized by the caller from width and height, so a canvas of another size would make
    // the copy below overrun one of the two buffers.
    if (info.canvas_width != static_cast<std::uint32_t>(width) ||
        info.canvas_height != static_cast<std::uint32_t>(height)) {
        Refuse("bitstream error");
    }
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (demux.WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) == 0) {
        Refuse("bitstream error");
    }
    // The canvas belongs to the decoder and goes with it, so the pixels are copied out before
    // returning.
    std::memcpy(rgba, canvas,
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
}

std::string IccProfile(std::span<const std::byte> file) {
    const Demux& demux = LoadedOnce<Demux>();
    const WebPData data{.bytes = reinterpret_cast<const std::uint8_t*>(file.data()),
                        .size = file.size()};
    // Partial: an animation's bytes end after its first frame.
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    const std::unique_ptr<WebPDemuxer, decltype(demux.WebPDemuxDelete)> demuxer(
        demux.WebPDemuxInternal(&data, 1, &state, WEBP_DEMUX_ABI_VERSION), demux.WebPDemuxDelete);
    if (!demuxer) {
        return {};
    }
    WebPChunkIterator chunk;
    // Chunks of a name are counted from 1, so this is the first ICCP chunk.
    if (demux.WebPDemuxGetChunk(demuxer.get(), "ICCP", 1, &chunk) == 0) {
        return {};
    }
    // The iterator points at bytes it does not own, so the profile is copied while the demuxer and
    // the file are still there.
    std::string profile(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size);
    demux.WebPDemuxReleaseChunkIterator(&chunk);
    return profile;
}

} // namespace quiltor::formats
