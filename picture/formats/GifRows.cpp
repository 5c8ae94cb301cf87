// GIF through giflib: the first frame on the logical screen, what it leaves uncovered transparent;
// the rows the frame covers are held, each written when its line is decoded, so that a file that
// only claims a large frame costs no more memory than it holds. giflib reports failures by return
// codes, so no jump is involved.
#include "picture/formats/ReaderInput.h"
#include "picture/formats/Readers.h"
#include "picture/stage/DecodedRows.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <gif_lib.h>
#include <vector>

namespace quiltor::formats {

namespace {

using GifFile = std::unique_ptr<GifFileType, void (*)(GifFileType*)>;

void CloseGif(GifFileType* gif) {
    int error = 0;
    DGifCloseFile(gif, &error);
}

// The input as giflib reads it. Where the file ends, a block terminator stands in for the rest
// once, as an end marker does for JPEG: a file whose pixels are all there needs no more, and one
// cut before them still fails.
class GifInput {
public:
    explicit GifInput(SourceInput& input) : input_(input) {}

    static int Read(GifFileType* gif, GifByteType* buffer, int size) {
        auto& self = *static_cast<GifInput*>(gif->UserData);
        const quiltor_input callbacks = self.input_.Callbacks();
        const std::size_t got =
            callbacks.read(callbacks.context, buffer, static_cast<std::size_t>(size));
        if (got == QUILTOR_INPUT_FAILED) {
            return -1;
        }
        self.ended_ = self.ended_ || got < static_cast<std::size_t>(size);
        if (got == 0 && size > 0) {
            if (!self.terminated_) {
                self.terminated_ = true;
                buffer[0] = 0;
                return 1;
            }
        }
        return static_cast<int>(got);
    }

    // Raises the input's failure, or says why giflib stopped: the end of the file where it
    // came too soon, otherwise giflib's reason.
    [[noreturn]] void Refuse(int error) const {
        input_.RaiseFailure();
        const char* reason = GifErrorString(error);
        throw Error::Because(std::string(messages::kGifNotValid),
                             ended_              ? "the file ends before its picture does"
                             : reason != nullptr ? reason
                                                 : "unknown error");
    }

private:
    CInput input_;
    bool ended_ = false;
    bool terminated_ = false;
};

// The rows of an interlaced frame in the order they are stored: every eighth from 0, every
// eighth from 4, every fourth from 2, every second from 1.
std::vector<int> StoredRowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            order.push_back(y);
        }
        return order;
    }
    constexpr int kStart[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < height; y += kStep[pass]) {
            order.push_back(y);
        }
    }
    return order;
}

// Reads the records up to the first frame's descriptor; returns the transparent colour its
// graphics control gives, if any.
class FirstFrame {
public:
    FirstFrame(GifFileType& gif, const GifInput& input) : gif_(gif), input_(input) {
        for (;;) {
            GifRecordType record = UNDEFINED_RECORD_TYPE;
            Check(DGifGetRecordType(&gif_, &record));
            if (record == IMAGE_DESC_RECORD_TYPE) {
                Check(DGifGetImageDesc(&gif_));
                return;
            }
            if (record == TERMINATE_RECORD_TYPE) {
                input_.Refuse(D_GIF_ERR_NO_IMAG_DSCR);
            }
            if (record == EXTENSION_RECORD_TYPE) {
                ReadExtension();
            }
        }
    }
    int Transparent() const { return transparent_; }

private:
    void Check(int result) const {
        if (result == GIF_ERROR) {
            input_.Refuse(gif_.Error);
        }
    }
    void ReadExtension() {
        int code = 0;
        GifByteType* block = nullptr;
        Check(DGifGetExtension(&gif_, &code, &block));
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
            GraphicsControlBlock control{};
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                transparent_ = control.TransparentColor;
            }
        }
        while (block != nullptr) {
            Check(DGifGetExtensionNext(&gif_, &block));
        }
    }

    GifFileType& gif_;
    const GifInput& input_;
    int transparent_ = NO_TRANSPARENT_COLOR;
};

// The first frame on the logical screen, or on the frame's own extent where the screen is smaller.
class GifPicture final : public StoredPicture {
public:
    GifPicture(std::unique_ptr<GifInput> gifInput, GifFile gif, int transparent)
        : gifInput_(std::move(gifInput)), gif_(std::move(gif)), transparent_(transparent) {
        header_.width = Extent(gif_->SWidth, gif_->Image.Left, gif_->Image.Width);
        header_.height = Extent(gif_->SHeight, gif_->Image.Top, gif_->Image.Height);
        header_.alpha = Alpha::Straight;
    }

    void Start() override {
        ReadFrame();
        gif_.reset();
    }

    void NextRow(std::span<std::uint8_t> row) override {
        if (next_ >= top_ && next_ < bottom_) {
            std::copy_n(covered_.get() + static_cast<std::size_t>(next_ - top_) * row.size(),
                        row.size(), row.begin());
        } else {
            std::fill(row.begin(), row.end(), 0);
        }
        ++next_;
    }

private:
    static std::uint64_t Extent(int screen, int start, int length) {
        return std::max<std::uint64_t>(static_cast<std::uint64_t>(std::max(screen, 0)),
                                       static_cast<std::uint64_t>(std::max(start, 0)) +
                                           static_cast<std::uint64_t>(std::max(length, 0)));
    }
    void Check(int result) const {
        if (result == GIF_ERROR) {
            gifInput_->Refuse(gif_->Error);
        }
    }

    // The frame's pixels onto the rows it covers, four bytes each; what the frame leaves
    // uncovered, and its transparent index, is transparent, and an index past the colour map is
    // black.
    void ReadFrame() {
        const GifImageDesc& frame = gif_->Image;
        const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif_->SColorMap;
        if (frame.Width <= 0 || frame.Height <= 0) {
            return;
        }
        top_ = frame.Top;
        bottom_ = frame.Top + frame.Height;
        const auto rowBytes = static_cast<std::size_t>(header_.width) * 4;
        // Left unset: a row's memory is touched when its line is decoded.
        covered_.reset(new std::uint8_t[static_cast<std::size_t>(bottom_ - top_) * rowBytes]);
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        for (const int y : StoredRowOrder(frame.Height, frame.Interlace)) {
            Check(DGifGetLine(gif_.get(), line.data(), frame.Width));
            std::uint8_t* row = covered_.get() + static_cast<std::size_t>(y) * rowBytes;
            std::fill_n(row, rowBytes, 0);
            for (int x = 0; x < frame.Width; ++x) {
                const int index = line[static_cast<std::size_t>(x)];
                std::uint8_t* pixel = row + 4 * static_cast<std::size_t>(frame.Left + x);
                if (index == transparent_) {
                    continue;
                }
                if (map != nullptr && index < map->ColorCount) {
                    const GifColorType& c = map->Colors[index];
                    pixel[0] = c.Red;
                    pixel[1] = c.Green;
                    pixel[2] = c.Blue;
                }
                pixel[3] = 255;
            }
        }
    }

    std::unique_ptr<GifInput> gifInput_;
    GifFile gif_;
    int transparent_;
    int top_ = 0; // the picture's rows the frame covers
    int bottom_ = 0;
    std::unique_ptr<std::uint8_t[]> covered_;
    int next_ = 0;
};

} // namespace

std::unique_ptr<StoredPicture> ReadGif(SourceInput& input, std::uint64_t maxPixels) {
    auto gifInput = std::make_unique<GifInput>(input);
    int error = 0;
    GifFile gif(DGifOpen(gifInput.get(), GifInput::Read, &error), CloseGif);
    if (gif == nullptr) {
        gifInput->Refuse(error);
    }
    // A screen over the limit is refused before anything after it is read; the records up to the
    // first frame may take what the screen's pixels could.
    const auto screenWidth = static_cast<std::uint64_t>(std::max(gif->SWidth, 0));
    const auto screenHeight = static_cast<std::uint64_t>(std::max(gif->SHeight, 0));
    AllowPictureSize("GIF", screenWidth, screenHeight, maxPixels);
    BoundInputByPicture(input, messages::kGifNotValid, screenWidth, screenHeight,
                        kGifBytesPerPixel);
    const FirstFrame first(*gif, *gifInput);
    return std::make_unique<GifPicture>(std::move(gifInput), std::move(gif), first.Transparent());
}

} // namespace quiltor::formats
