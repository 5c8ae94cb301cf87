// Any small picture, from the fuzz input, as the page for today, resampled to another small size
// or not, its colours brought down or not: laid out as a browser lays out a table, the page is
// right (tests/support/TodayLayout.h); a picture of one colour resampled is of that colour still.
#include "conversion/Quantizer.h"
#include "conversion/Resampler.h"
#include "conversion/ShapedTarget.h"
#include "conversion/TodayPage.h"
#include "tests/support/TodayLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using quiltor::Colour;

// A picture of up to 16 x 16 pixels in up to 4 colours, so that runs and rectangles abound.
class FuzzPicture final : public quiltor::conversion::SavedTextTarget {
public:
    FuzzPicture(const std::uint8_t* data, std::size_t size) {
        if (size < 2) {
            return;
        }
        width_ = data[0] % 17;
        height_ = data[1] % 17;
        for (int i = 0; i < width_ * height_; ++i) {
            const std::size_t at = 2 + static_cast<std::size_t>(i);
            pixels_.push_back(at < size ? Colour{data[at] % 4u} * 0x3F1F0Fu : 0);
        }
    }
    int PictureWidth() const override { return width_; }
    int PictureHeight() const override { return height_; }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = Pixel(firstColumn + static_cast<int>(i), y);
        }
    }
    std::string TopRowText() override { return ""; }
    void ColumnProgress(int) override {}
    void RowProgress(int) override {}
    void Finished() override {}
    std::span<char> TextSpace(std::size_t atLeast) override {
        room_.resize(atLeast);
        return room_;
    }
    void TextDone(std::size_t bytes) override { page_.append(room_.data(), bytes); }

    Colour Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
    bool Flat() const {
        return std::all_of(pixels_.begin(), pixels_.end(),
                           [this](Colour pixel) { return pixel == pixels_.front(); });
    }
    const std::string& Page() const { return page_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Colour> pixels_;
    std::string room_;
    std::string page_;
};

} // namespace

// The colour of pixel (x, y) of what the page shows.
Colour Shown(quiltor::conversion::TableJob& shown, int x, int y) {
    Colour colour = 0;
    shown.ReadRow(y, x, std::span(&colour, 1));
    return colour;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzPicture picture(data, size);
    const quiltor::conversion::TodaySettings settings{.name = "p",
                                                      .plain = size > 2 && data[2] % 5 == 0,
                                                      .merge = size > 2 && data[2] % 3 != 0,
                                                      .cell = size > 2 ? 1 + data[2] / 15 % 4 : 1};
    // A byte past the picture's asks for a size between 1 x 1 and 24 x 24 to resample it to.
    const std::size_t resize = 2 + static_cast<std::size_t>(picture.PictureWidth()) *
                                       static_cast<std::size_t>(picture.PictureHeight());
    quiltor::conversion::JobPicture original(picture);
    std::unique_ptr<quiltor::conversion::ResampledPicture> resampled;
    if (resize + 1 < size && data[resize] % 2 == 1 && picture.PictureWidth() > 0 &&
        picture.PictureHeight() > 0) {
        resampled = std::make_unique<quiltor::conversion::ResampledPicture>(
            original, 1 + data[resize] / 2 % 24, 1 + data[resize + 1] % 24);
    }
    quiltor::conversion::PictureSource& sized =
        resampled ? static_cast<quiltor::conversion::PictureSource&>(*resampled) : original;
    // The byte after it asks for 2 to 5 colours, dithered or not.
    std::unique_ptr<quiltor::conversion::QuantizedPicture> quantized;
    if (resize + 2 < size && data[resize + 2] % 3 == 0) {
        quantized = std::make_unique<quiltor::conversion::QuantizedPicture>(
            sized, 2 + data[resize + 2] / 3 % 4, data[resize + 2] % 2 == 1);
    }
    quiltor::conversion::ShapedTarget shown(
        picture, quantized ? static_cast<quiltor::conversion::PictureSource&>(*quantized) : sized);
    quiltor::conversion::MakeTodayPage(shown, settings);

    const quiltor::test::TodayLayout layout = quiltor::test::CheckTodayLayout(
        picture.Page(), shown.PictureWidth(), shown.PictureHeight(), settings.cell,
        [&shown](int x, int y) { return Shown(shown, x, y); });
    if (!layout.error.empty()) {
        __builtin_trap();
    }
    // A picture of one colour resampled is of that colour still.
    if (resampled && picture.Flat()) {
        for (int ry = 0; ry < resampled->Height(); ++ry) {
            for (int rx = 0; rx < resampled->Width(); ++rx) {
                Colour pixel = 0;
                resampled->ReadRow(ry, rx, std::span(&pixel, 1));
                if (pixel != picture.Pixel(0, 0)) {
                    __builtin_trap();
                }
            }
        }
    }
    return 0;
}
