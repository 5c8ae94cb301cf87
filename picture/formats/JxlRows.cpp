// JPEG XL through libjxl, loaded the first time such a picture is read: the file is held whole
// and decoded whole once its size is allowed, turned as its header says and, of an animation, the
// first frame, as browsers show it. A picture coded in the format's own colours is asked of the
// decoder in sRGB; any other comes in its profile's colours, which bring it to sRGB.
#include "picture/formats/FormatRows.h"
#include "picture/formats/SrgbTransform.h"
#include "platform/Error.h"
#include "platform/LoadedLibrary.h"
#include "platform/Messages.h"

#include <fcntl.h>
#include <jxl/decode.h>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace quiltor::formats {

namespace {

// Debian's libjxl prints a line on the standard error, with its source file's name, for every
// fault it finds in a file; the programs give their own one reason instead. Whatever else the
// process writes there during a step of the decoder is lost with it. A fuzzing build keeps the
// standard error, where the sanitizers report.
class QuietStandardError {
public:
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    QuietStandardError() : lock_(Mutex()), saved_(-1) {}
#else
    QuietStandardError() : lock_(Mutex()), saved_(::dup(STDERR_FILENO)) {
        const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nothing >= 0) {
            ::dup2(nothing, STDERR_FILENO);
        }
        if (nothing >= 0) {
            ::close(nothing);
        }
    }
#endif
    ~QuietStandardError() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    std::lock_guard<std::mutex> lock_;
    int saved_;
};

struct Libjxl {
    decltype(&JxlDecoderCreate) create;
    decltype(&JxlDecoderDestroy) destroy;
    decltype(&JxlDecoderSubscribeEvents) subscribe;
    decltype(&JxlDecoderSetUnpremultiplyAlpha) unpremultiply;
    decltype(&JxlDecoderSetInput) setInput;
    decltype(&JxlDecoderProcessInput) process;
    decltype(&JxlDecoderGetBasicInfo) basicInfo;
    decltype(&JxlDecoderSetPreferredColorProfile) preferProfile;
    decltype(&JxlDecoderGetICCProfileSize) profileSize;
    decltype(&JxlDecoderGetColorAsICCProfile) profile;
    decltype(&JxlDecoderImageOutBufferSize) bufferSize;
    decltype(&JxlDecoderSetImageOutBuffer) setBuffer;
};

const Libjxl& Jxl() {
    static const Libjxl functions = [] {
        const LoadedLibrary library(QUILTOR_JXL_SONAME, "Cannot load the JPEG XL reader");
        return Libjxl{
            .create = library.Get<decltype(&JxlDecoderCreate)>("JxlDecoderCreate"),
            .destroy = library.Get<decltype(&JxlDecoderDestroy)>("JxlDecoderDestroy"),
            .subscribe =
                library.Get<decltype(&JxlDecoderSubscribeEvents)>("JxlDecoderSubscribeEvents"),
            .unpremultiply = library.Get<decltype(&JxlDecoderSetUnpremultiplyAlpha)>(
                "JxlDecoderSetUnpremultiplyAlpha"),
            .setInput = library.Get<decltype(&JxlDecoderSetInput)>("JxlDecoderSetInput"),
            .process = library.Get<decltype(&JxlDecoderProcessInput)>("JxlDecoderProcessInput"),
            .basicInfo = library.Get<decltype(&JxlDecoderGetBasicInfo)>("JxlDecoderGetBasicInfo"),
            .preferProfile = library.Get<decltype(&JxlDecoderSetPreferredColorProfile)>(
                "JxlDecoderSetPreferredColorProfile"),
            .profileSize =
                library.Get<decltype(&JxlDecoderGetICCProfileSize)>("JxlDecoderGetICCProfileSize"),
            .profile = library.Get<decltype(&JxlDecoderGetColorAsICCProfile)>(
                "JxlDecoderGetColorAsICCProfile"),
            .bufferSize = library.Get<decltype(&JxlDecoderImageOutBufferSize)>(
                "JxlDecoderImageOutBufferSize"),
            .setBuffer =
                library.Get<decltype(&JxlDecoderSetImageOutBuffer)>("JxlDecoderSetImageOutBuffer")};
    }();
    return functions;
}

// The most bytes of file a pixel takes: 16-bit RGBA stored without compression, as lossless
// coding of noise nearly is.
constexpr unsigned kBytesPerPixel = 8;

constexpr JxlPixelFormat kRgba{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};

struct DestroyDecoder {
    void operator()(JxlDecoder* decoder) const { Jxl().destroy(decoder); }
};
using Decoder = std::unique_ptr<JxlDecoder, DestroyDecoder>;

[[noreturn]] void Refuse(JxlDecoderStatus status) {
    throw Error::Because(std::string(messages::kJxlNotValid),
                         status == JXL_DEC_NEED_MORE_INPUT ? "the file ends before its picture"
                                                           : "its data cannot be decoded");
}

// The decoder's next event among those asked for; a failure or a cut file raises. The input is
// never closed, so that a cut file asks for more rather than fails.
JxlDecoderStatus NextEvent(JxlDecoder* decoder) {
    const JxlDecoderStatus status = [decoder] {
        const QuietStandardError quiet;
        return Jxl().process(decoder);
    }();
    if (status == JXL_DEC_ERROR || status == JXL_DEC_NEED_MORE_INPUT) {
        Refuse(status);
    }
    return status;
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

class JxlRows final : public DecodedRows {
public:
    // The basic information told the size; the picture is decoded only once it is allowed.
    JxlRows(Decoder decoder, std::unique_ptr<std::string> file, const JxlBasicInfo& info,
            Colour background, std::uint64_t maxPixels)
        : DecodedRows("JPEG XL", info.orientation >= JXL_ORIENT_TRANSPOSE ? info.ysize : info.xsize,
                      info.orientation >= JXL_ORIENT_TRANSPOSE ? info.xsize : info.ysize,
                      maxPixels),
          decoder_(std::move(decoder)), file_(std::move(file)), background_(background) {
        DecodeFirstFrame(info);
        if (toSrgb_) {
            toSrgb_->Apply(rgba_.data(), rgba_.size() / 4);
        }
    }

    void NextRow(std::span<Colour> row) override {
        RgbaToColours(rgba_.data() + static_cast<std::size_t>(next_++) * row.size() * 4, row,
                      background_);
    }

private:
    void DecodeFirstFrame(const JxlBasicInfo& info) {
        for (;;) {
            switch (NextEvent(decoder_.get())) {
            case JXL_DEC_COLOR_ENCODING:
                TakeColours(info);
                break;
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
                GiveBuffer();
                break;
            case JXL_DEC_FULL_IMAGE:
                return;
            default:
                // The decoder ended, or reports what was not asked for, with no picture given.
                if (rgba_.empty()) {
                    Refuse(JXL_DEC_ERROR);
                }
                return;
            }
        }
    }

    void TakeColours(const JxlBasicInfo& info) {
        // Colours the format codes in its own space come as sRGB at no cost; the decoder keeps
        // a picture coded in its original colours in them.
        if (!info.uses_original_profile) {
            const JxlColorEncoding srgb = Srgb(info.num_color_channels == 1);
            Jxl().preferProfile(decoder_.get(), &srgb);
        }
        std::size_t size = 0;
        if (Jxl().profileSize(decoder_.get(), &kRgba, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
                JXL_DEC_SUCCESS ||
            size == 0) {
            return;
        }
        std::vector<std::byte> icc(size);
        if (Jxl().profile(decoder_.get(), &kRgba, JXL_COLOR_PROFILE_TARGET_DATA,
                          reinterpret_cast<std::uint8_t*>(icc.data()),
                          icc.size()) == JXL_DEC_SUCCESS) {
            toSrgb_ = SrgbTransform::FromIcc(icc);
        }
    }

    void GiveBuffer() {
        std::size_t size = 0;
        const std::size_t expected =
            static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()) * 4;
        if (Jxl().bufferSize(decoder_.get(), &kRgba, &size) != JXL_DEC_SUCCESS ||
            size != expected) {
            Refuse(JXL_DEC_ERROR);
        }
        rgba_.resize(size);
        if (Jxl().setBuffer(decoder_.get(), &kRgba, rgba_.data(), rgba_.size()) !=
            JXL_DEC_SUCCESS) {
            Refuse(JXL_DEC_ERROR);
        }
    }

    Decoder decoder_;
    std::unique_ptr<std::string> file_; // read by the decoder where it lies
    Colour background_;
    std::unique_ptr<SrgbTransform> toSrgb_; // null where the colours are sRGB already
    std::vector<std::uint8_t> rgba_;
    int next_ = 0;
};

} // namespace

std::unique_ptr<DecodedRows> OpenJxlRows(SourceInput& input, Colour background,
                                         std::uint64_t maxPixels) {
    input.LimitTo(InputAllowance(maxPixels, kBytesPerPixel),
                  Error::Because(std::string(messages::kJxlNotValid),
                                 "more data than any picture allowed needs"));
    auto file = std::make_unique<std::string>();
    HoldFirstBytes(input, *file, std::numeric_limits<std::size_t>::max());
    const Libjxl& jxl = Jxl();
    Decoder decoder(jxl.create(nullptr));
    if (!decoder ||
        jxl.subscribe(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                         JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        jxl.unpremultiply(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        jxl.setInput(decoder.get(), reinterpret_cast<const std::uint8_t*>(file->data()),
                     file->size()) != JXL_DEC_SUCCESS) {
        throw Error::Because(std::string(messages::kJxlNotValid), "out of memory");
    }
    JxlBasicInfo info{};
    if (NextEvent(decoder.get()) != JXL_DEC_BASIC_INFO ||
        jxl.basicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
        Refuse(JXL_DEC_ERROR);
    }
    return std::make_unique<JxlRows>(std::move(decoder), std::move(file), info, background,
                                     maxPixels);
}

} // namespace quiltor::formats
