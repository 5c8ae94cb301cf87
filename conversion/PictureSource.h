#pragma once

#include "conversion/TableTarget.h"

#include <span>

namespace quiltor::conversion {

// A picture the shaping steps read and make: its size and its rows, a piece at a time, read from
// the top.
class PictureSource {
public:
    virtual ~PictureSource() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // As TableJob::ReadRow.
    virtual void ReadRow(int y, int firstColumn, std::span<Colour> out) = 0;
};

// The picture of a writer's job, as a source for shaping steps.
class JobPicture final : public PictureSource {
public:
    explicit JobPicture(TableJob& job) : job_(job) {}

    int Width() const override { return job_.PictureWidth(); }
    int Height() const override { return job_.PictureHeight(); }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        job_.ReadRow(y, firstColumn, out);
    }

private:
    TableJob& job_;
};

} // namespace quiltor::conversion
