// JPEG XL through libjxl, loaded the first time such a picture is read: fed from the input as the
// decoder asks, no further than the end of the first frame shown, and decoded whole once its size
// is allowed, as stored (the stage turns it); of an animation, the first frame, as browsers show
// it. A picture coded in the format's own colours is asked of the decoder in sRGB; any other comes
// in its profile's colours, which the file gives.
#include "picture/formats/ReaderInput.h"
#include "picture/formats/Readers.h"
#include "platform/Error.h"
#include "platform/LibraryNoise.h"
#include "platform/LoadedLibrary.h"
#include "platform/Messages.h"

#include <algorithm>
#include <jxl/decode.h>
#include <memory>
#include <string>
#include <vector>

namespace quiltor::formats {

namespace {

struct Libjxl final : LoadedLibrary {
    Libjxl() : LoadedLibrary(QUILTOR_JXL_SONAME, "Cannot load the JPEG XL reader") {}

    QUILTOR_LOADED_FUNCTION(JxlDecoderCreate);
    QUILTOR_LOADED_FUNCTION(JxlDecoderDestroy);
    QUILTOR_LOADED_FUNCTION(JxlDecoderSubscribeEvents);
    QUILTOR_LOADED_FUNCTION(JxlDecoderSetKeepOrientation);
    QUILTOR_LOADED_FUNCTION(JxlDecoderSetCoalescing);
    QUILTOR_LOADED_FUNCTION(JxlDecoderSetInput);
    QUILTOR_LOADED_FUNCTION(JxlDecoderReleaseInput);
    QUILTOR_LOADED_FUNCTION(JxlDecoderProcessInput);
    QUILTOR_LOADED_FUNCTION(JxlDecoderGetBasicInfo);
    QUILTOR_LOADED_FUNCTION(JxlDecoderGetFrameHeader);
    QUILTOR_LOADED_FUNCTION(JxlDecoderSetPreferredColorProfile);
    QUILTOR_LOADED_FUNCTION(JxlDecoderGetICCProfileSize);
    QUILTOR_LOADED_FUNCTION(JxlDecoderGetColorAsICCProfile);
    QUILTOR_LOADED_FUNCTION(JxlDecoderImageOutBufferSize);
    QUILTOR_LOADED_FUNCTION(JxlDecoderSetImageOutBuffer);
};

const Libjxl& Jxl() {
    return LoadedOnce<Libjxl>();
}

// Layers drawn into the first frame shown, as an editor's layered picture or an animation's frames
// of no duration make it: each is decoded whole, so a file of a few bytes a layer could ask for
// minutes. More are refused, and so are layers of more pixels in all than this many pictures'.
constexpr std::uint64_t kMostLayers = 64;

constexpr JxlPixelFormat kRgba{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};

struct DestroyDecoder {
    void operator()(JxlDecoder* decoder) const { Jxl().JxlDecoderDestroy(decoder); }
};
using Decoder = std::unique_ptr<JxlDecoder, DestroyDecoder>;

[[noreturn]] void Refuse(std::string reason) {
    throw Error::Because(std::string(messages::kJxlNotValid), std::move(reason));
}

// The input as the decoders are fed it: read as they ask, and held, so that a second decoder can
// read the same bytes from the start.
class HeldInput {
public:
    explicit HeldInput(SourceInput& input) : input_(input) {}

    // The decoder's next event among those asked for, fed from the start of the input as it asks
    // for more; taken counts the bytes it has taken. It holds no bytes between two calls, so that
    // the held input may grow meanwhile. A failure or a cut file raises.
    JxlDecoderStatus NextEvent(JxlDecoder* decoder, std::size_t& taken) {
        for (;;) {
            const std::size_t given = held_.size();
            Jxl().JxlDecoderSetInput(decoder,
                                     reinterpret_cast<const std::uint8_t*>(held_.data()) + taken,
                                     given - taken);
            const JxlDecoderStatus status = [decoder] {
                // Debian's libjxl prints a line with its source file's name for every fault it
                // finds; the one reason given is ours.
                const DroppedLibraryNoise quiet;
                return Jxl().JxlDecoderProcessInput(decoder);
            }();
            taken = given - Jxl().JxlDecoderReleaseInput(decoder);
            if (status == JXL_DEC_ERROR) {
                Refuse("its data cannot be decoded");
            }
            if (status != JXL_DEC_NEED_MORE_INPUT) {
                return status;
            }
            if (!ReadMore()) {
                Refuse("the file ends before its picture");
            }
        }
    }

private:
    bool ReadMore() {
        const std::size_t have = held_.size();
        held_.resize(have + std::max<std::size_t>(have, 64 * 1024));
        const std::size_t got = input_.Read(std::as_writable_bytes(std::span(held_)).subspan(have));
        held_.resize(have + got);
        return got > 0;
    }

    SourceInput& input_;
    std::string held_;
};

Decoder NewDecoder(int events, bool coalesce) {
    Decoder decoder(Jxl().JxlDecoderCreate(nullptr));
    if (!decoder || Jxl().JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS ||
        Jxl().JxlDecoderSetKeepOrientation(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        Jxl().JxlDecoderSetCoalescing(decoder.get(), coalesce ? JXL_TRUE : JXL_FALSE) !=
            JXL_DEC_SUCCESS) {
        throw Error::Because(std::string(messages::kJxlNotValid), "the decoder cannot be made");
    }
    return decoder;
}

JxlColorEncoding Srgb(bool grey) {
    JxlColorEncoding srgb{};
    srgb.color_space = grey ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
    srgb.white_point = JXL_WHITE_POINT_D65;
    srgb.primaries = JXL_PRIMARIES_SRGB;
    srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
    srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
    return srgb;
}

class JxlPicture final : public StoredPicture {
public:
    explicit JxlPicture(SourceInput& input)
        : input_(input),
          decoder_(
              NewDecoder(JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE, true)) {
        JxlBasicInfo info{};
        if (input_.NextEvent(decoder_.get(), taken_) != JXL_DEC_BASIC_INFO ||
            Jxl().JxlDecoderGetBasicInfo(decoder_.get(), &info) != JXL_DEC_SUCCESS) {
            Refuse("its data cannot be decoded");
        }
        header_.width = info.xsize;
        header_.height = info.ysize;
        header_.orientation = static_cast<int>(info.orientation);
        header_.channels = info.num_color_channels == 1 ? Channels::Grey : Channels::Rgb;
        if (info.alpha_bits > 0) {
            header_.alpha = info.alpha_premultiplied ? Alpha::Premultiplied : Alpha::Straight;
        }
        originalColours_ = info.uses_original_profile != 0;
    }

    void Start() override {
        CountLayers();
        for (;;) {
            switch (input_.NextEvent(decoder_.get(), taken_)) {
            case JXL_DEC_COLOR_ENCODING:
                TakeColours();
                break;
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
                GiveBuffer();
                break;
            case JXL_DEC_FULL_IMAGE:
                return;
            default:
                // The decoder ended, or reports what was not asked for, with no picture given.
                if (rgba_.empty()) {
                    Refuse("its data cannot be decoded");
                }
                return;
            }
        }
    }

    void NextRow(std::span<std::uint8_t> row) override {
        std::copy_n(rgba_.begin() + static_cast<std::ptrdiff_t>(next_++ * row.size()), row.size(),
                    row.begin());
    }

private:
    // The layers drawn into the first frame shown, read by a second decoder that draws none.
    void CountLayers() {
        const Decoder layers = NewDecoder(JXL_DEC_FRAME, false);
        const std::uint64_t picture = std::max<std::uint64_t>(header_.width * header_.height, 1);
        std::size_t taken = 0;
        std::uint64_t count = 0;
        std::uint64_t area = 0;
        for (;;) {
            const JxlDecoderStatus status = input_.NextEvent(layers.get(), taken);
            if (status != JXL_DEC_FRAME) {
                return;
            }
            JxlFrameHeader frame{};
            if (Jxl().JxlDecoderGetFrameHeader(layers.get(), &frame) != JXL_DEC_SUCCESS) {
                Refuse("its data cannot be decoded");
            }
            area += std::uint64_t{frame.layer_info.xsize} * frame.layer_info.ysize;
            if (++count > kMostLayers || area > kMostLayers * picture) {
                Refuse("more than " + std::to_string(kMostLayers) + " layers make its first frame");
            }
            if (frame.duration > 0 || frame.is_last) {
                return;
            }
        }
    }

    void TakeColours() {
        // Colours the format codes in its own space come as sRGB at no cost; the decoder keeps
        // a picture coded in its original colours in them, and its profile tells them.
        if (!originalColours_) {
            const JxlColorEncoding srgb = Srgb(header_.channels == Channels::Grey);
            Jxl().JxlDecoderSetPreferredColorProfile(decoder_.get(), &srgb);
            return;
        }
        std::size_t size = 0;
        if (Jxl().JxlDecoderGetICCProfileSize(decoder_.get(), &kRgba, JXL_COLOR_PROFILE_TARGET_DATA,
                                              &size) != JXL_DEC_SUCCESS ||
            size == 0) {
            return;
        }
        std::string icc(size, '\0');
        if (Jxl().JxlDecoderGetColorAsICCProfile(
                decoder_.get(), &kRgba, JXL_COLOR_PROFILE_TARGET_DATA,
                reinterpret_cast<std::uint8_t*>(icc.data()), icc.size()) == JXL_DEC_SUCCESS) {
            header_.colours.icc = std::move(icc);
        }
    }

    void GiveBuffer() {
        std::size_t size = 0;
        const std::size_t expected = header_.width * header_.height * 4;
        if (Jxl().JxlDecoderImageOutBufferSize(decoder_.get(), &kRgba, &size) != JXL_DEC_SUCCESS ||
            size != expected) {
            Refuse("its picture is not of its header's size");
        }
        rgba_.resize(size);
        if (Jxl().JxlDecoderSetImageOutBuffer(decoder_.get(), &kRgba, rgba_.data(), rgba_.size()) !=
            JXL_DEC_SUCCESS) {
            Refuse("its data cannot be decoded");
        }
    }

    HeldInput input_;
    Decoder decoder_;
    std::size_t taken_ = 0;
    bool originalColours_ = false;
    std::vector<std::uint8_t> rgba_;
    std::size_t next_ = 0;
};

} // namespace

std::unique_ptr<StoredPicture> ReadJxl(SourceInput& input, std::uint64_t maxPixels) {
    BoundInputByLimit(input, messages::kJxlNotValid, maxPixels, kJxlBytesPerPixel);
    return std::make_unique<JxlPicture>(input);
}

} // namespace quiltor::formats
