#pragma once

#include "conversion/PictureSource.h"
#include "platform/TemporaryFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quiltor::conversion {

// A picture read whole from its source, once, so that it can be shaped more than once. A large
// one waits in a temporary file rather than in memory: a header may declare 2^28 pixels.
class HeldPicture final : public PictureSource {
public:
    // Pictures of more pixels than this wait in a file.
    static constexpr std::int64_t kMostInMemory = std::int64_t{1} << 24;

    // Raises as the source does, or when the temporary file fails.
    explicit HeldPicture(PictureSource& source, std::int64_t mostInMemory = kMostInMemory);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override;

private:
    static constexpr std::size_t kWindowPixels = std::size_t{1} << 18;

    void Spill(PictureSource& source);
    std::size_t Offset(int y, int x) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int width_;
    int height_;
    std::vector<Colour> pixels_;
    std::optional<TemporaryFile> file_;
    // In the file's case, the pixels from windowStart_ to windowEnd_, counted from the top left.
    std::vector<Colour> window_;
    std::size_t windowStart_ = 0;
    std::size_t windowEnd_ = 0;
};

} // namespace quiltor::conversion
