#pragma once

#include "conversion/PictureSource.h"

#include <string_view>

namespace quiltor::conversion {

// A picture read whole by a long step, which tells the job how many of its rows the step has
// read: a resampler's progress is its reading.
class StagedPicture final : public PictureSource {
public:
    StagedPicture(PictureSource& source, TableJob& job, std::string_view stage)
        : source_(source), job_(job), stage_(stage) {}

    int Width() const override { return source_.Width(); }
    int Height() const override { return source_.Height(); }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        source_.ReadRow(y, firstColumn, out);
        if (firstColumn == 0) {
            job_.StageProgress(stage_, y + 1, source_.Height());
        }
    }

private:
    PictureSource& source_;
    TableJob& job_;
    std::string_view stage_;
};

} // namespace quiltor::conversion
