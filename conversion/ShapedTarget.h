#pragma once

#include "conversion/PictureSource.h"
#include "conversion/TableTarget.h"

#include <cstdint>

namespace quiltor::conversion {

// The writer's target with the picture shaped, by resampling or fewer colours: the writer reads
// the shaped picture's rows, its text and end go to the target as they are, and its progress in
// the target's rows, so that a bar or a counter runs to the end of the picture the target shows
// (--scale 3 showed 281 %). Counts the bytes written.
class ShapedTarget final : public SavedTextTarget {
public:
    ShapedTarget(SavedTextTarget& target, PictureSource& picture)
        : target_(target), picture_(picture) {}

    int PictureWidth() const override { return picture_.Width(); }
    int PictureHeight() const override { return picture_.Height(); }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        picture_.ReadRow(y, firstColumn, out);
    }
    std::string TopRowText() override { return target_.TopRowText(); }
    void ColumnProgress(int column) override { target_.ColumnProgress(column); }
    void RowProgress(int row) override {
        const int shaped = picture_.Height();
        target_.RowProgress(
            shaped <= 0 ? row
                        : static_cast<int>(std::int64_t{row} * target_.PictureHeight() / shaped));
    }
    void StageProgress(std::string_view stage, int done, int total) override {
        target_.StageProgress(stage, done, total);
    }
    void Finished() override { target_.Finished(); }
    std::span<char> TextSpace(std::size_t atLeast) override { return target_.TextSpace(atLeast); }
    void TextDone(std::size_t bytes) override {
        target_.TextDone(bytes);
        bytes_ += bytes;
    }

    // The bytes the writer has made.
    std::uint64_t Bytes() const { return bytes_; }

private:
    SavedTextTarget& target_;
    PictureSource& picture_;
    std::uint64_t bytes_ = 0;
};

} // namespace quiltor::conversion
