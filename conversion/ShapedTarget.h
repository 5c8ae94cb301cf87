#pragma once

#include "conversion/TableTarget.h"

#include <utility>

namespace quiltor::conversion {

// The writer's target with the picture shaped by a step such as resampling: the writer reads the
// shaped picture's rows, and its text, progress and end go to the target as they are. Picture is
// made from the target's own picture and the step's settings.
template <typename Picture> class ShapedTarget final : public SavedTextTarget {
public:
    template <typename... Settings>
    explicit ShapedTarget(SavedTextTarget& target, Settings&&... settings)
        : target_(target), picture_(target, std::forward<Settings>(settings)...) {}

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
    Picture picture_;
};

} // namespace quiltor::conversion
