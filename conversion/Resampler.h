#pragma once

#include "conversion/TableTarget.h"

#include <cstdint>
#include <vector>

namespace quiltor::conversion {

// A picture resampled to another size with libswscale's Lanczos filter, each colour channel as a
// plane of its own, so that no colour conversion touches the pixels. The source's rows are read
// from the top in slices of a few rows; the resampled picture is held whole.
class ResampledPicture {
public:
    // Raises quiltor::Error when libswscale cannot scale between the sizes.
    ResampledPicture(TableJob& source, int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) const;

private:
    int width_;
    int height_;
    int stride_ = 0;                      // bytes a row of a plane takes, padded
    std::vector<std::uint8_t> planes_[3]; // green, blue, red, as libswscale orders them
};

// The writer's target with the picture resampled: the writer reads the new size's rows, and its
// text, progress and end go to the target as they are.
class ResampledTarget final : public SavedTextTarget {
public:
    ResampledTarget(SavedTextTarget& target, int width, int height)
        : target_(target), picture_(target, width, height) {}

    int PictureWidth() const override { return picture_.Width(); }
    int PictureHeight() const override { return picture_.Height(); }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        picture_.ReadRow(y, firstColumn, out);
    }
    std::string TopRowText() override { return target_.TopRowText(); }
    void ColumnProgress(int column) override { target_.ColumnProgress(column); }
    void RowProgress(int row) override { target_.RowProgress(row); }
    void Finished() override { target_.Finished(); }
    std::span<char> TextSpace(std::size_t atLeast) override { return target_.TextSpace(atLeast); }
    void TextDone(std::size_t bytes) override { target_.TextDone(bytes); }

private:
    SavedTextTarget& target_;
    ResampledPicture picture_;
};

} // namespace quiltor::conversion
