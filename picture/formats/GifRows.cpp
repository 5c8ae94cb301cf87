// GIF through giflib: the first frame on the logical screen; the screen's rows the frame covers
// are held, each written when its line is decoded, so that a file that only claims a large
// frame costs no more memory than it holds. giflib reports failures by return codes, so no jump
// is involved.
#include "picture/formats/FormatRows.h"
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

int ReadGifInput(GifFileType* gif, GifByteType* buffer, int size) {
    auto* input = static_cast<CInput*>(gif->UserData);
    const quiltor_input callbacks = input->Callbacks();
    const std::size_t got =
        callbacks.read(callbacks.context, buffer, static_cast<std::size_t>(size));
    return got == QUILTOR_INPUT_FAILED ? -1 : static_cast<int>(got);
}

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

class GifRows final : public DecodedRows {
public:
    GifRows(std::unique_ptr<CInput> input, GifFile gif, Colour background, std::uint64_t maxPixels)
        : DecodedRows(static_cast<std::uint32_t>(gif->SWidth),
                      static_cast<std::uint32_t>(gif->SHeight), maxPixels),
          input_(std::move(input)), gif_(std::move(gif)), background_(background) {
        ReadFirstFrame();
        gif_.reset();
    }

    void NextRow(std::span<Colour> row) override {
        if (next_ >= top_ && next_ < bottom_) {
            const auto width = static_cast<std::size_t>(Width());
            std::copy_n(covered_.get() + static_cast<std::size_t>(next_ - top_) * width, row.size(),
                        row.begin());
        } else {
            std::fill(row.begin(), row.end(), background_);
        }
        ++next_;
    }

private:
    [[noreturn]] void Refuse(int error) const {
        input_->RaiseFailure();
        const char* reason = GifErrorString(error);
        throw Error::Because(std::string(messages::kGifNotValid),
                             reason != nullptr ? reason : "unknown error");
    }
    void Check(int result) const {
        if (result == GIF_ERROR) {
            Refuse(gif_->Error);
        }
    }

    // Extensions up to the first image: its transparent colour, if any.
    void ReadFirstFrame() {
        int transparent = NO_TRANSPARENT_COLOR;
        for (;;) {
            GifRecordType record = UNDEFINED_RECORD_TYPE;
            Check(DGifGetRecordType(gif_.get(), &record));
            if (record == IMAGE_DESC_RECORD_TYPE) {
                ReadFrame(transparent);
                return;
            }
            if (record == TERMINATE_RECORD_TYPE) {
                Refuse(D_GIF_ERR_NO_IMAG_DSCR);
            }
            if (record == EXTENSION_RECORD_TYPE) {
                transparent = ReadExtension(transparent);
            }
        }
    }

    int ReadExtension(int transparent) {
        int code = 0;
        GifByteType* block = nullptr;
        Check(DGifGetExtension(gif_.get(), &code, &block));
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
            GraphicsControlBlock control{};
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                transparent = control.TransparentColor;
            }
        }
        while (block != nullptr) {
            Check(DGifGetExtensionNext(gif_.get(), &block));
        }
        return transparent;
    }

    // The frame's pixels onto the rows of the screen it covers; what lies outside the screen is
    // cut off, what the frame leaves uncovered is transparent, and an index past the colour map
    // is black.
    void ReadFrame(int transparent) {
        Check(DGifGetImageDesc(gif_.get()));
        const GifImageDesc& frame = gif_->Image;
        const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif_->SColorMap;
        if (frame.Width <= 0 || frame.Height <= 0) {
            return;
        }
        top_ = std::clamp(frame.Top, 0, Height());
        bottom_ = std::clamp(frame.Top + frame.Height, top_, Height());
        const auto width = static_cast<std::size_t>(Width());
        // Left unset: a row's memory is touched when its line is decoded.
        covered_.reset(new Colour[static_cast<std::size_t>(bottom_ - top_) * width]);
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        for (const int y : StoredRowOrder(frame.Height, frame.Interlace)) {
            Check(DGifGetLine(gif_.get(), line.data(), frame.Width));
            const int screenY = frame.Top + y;
            if (screenY < top_ || screenY >= bottom_) {
                continue;
            }
            Colour* row = covered_.get() + static_cast<std::size_t>(screenY - top_) * width;
            std::fill_n(row, width, background_);
            for (int x = std::max(0, -frame.Left); x < frame.Width && frame.Left + x < Width();
                 ++x) {
                const int index = line[static_cast<std::size_t>(x)];
                Colour colour = 0;
                if (index == transparent) {
                    colour = background_;
                } else if (map != nullptr && index < map->ColorCount) {
                    const GifColorType& c = map->Colors[index];
                    colour = Colour{c.Red} | Colour{c.Green} << 8 | Colour{c.Blue} << 16;
                }
                row[frame.Left + x] = colour;
            }
        }
    }

    std::unique_ptr<CInput> input_;
    GifFile gif_;
    Colour background_;
    int top_ = 0; // the screen's rows the frame covers
    int bottom_ = 0;
    std::unique_ptr<Colour[]> covered_;
    int next_ = 0;
};

} // namespace

std::unique_ptr<DecodedRows> OpenGifRows(SourceInput& input, Colour background,
                                         std::uint64_t maxPixels) {
    auto cInput = std::make_unique<CInput>(input);
    int error = 0;
    GifFile gif(DGifOpen(cInput.get(), ReadGifInput, &error), CloseGif);
    if (gif == nullptr) {
        cInput->RaiseFailure();
        const char* reason = GifErrorString(error);
        throw Error::Because(std::string(messages::kGifNotValid),
                             reason != nullptr ? reason : "unknown error");
    }
    return std::make_unique<GifRows>(std::move(cInput), std::move(gif), background, maxPixels);
}

} // namespace quiltor::formats
