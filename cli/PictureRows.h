#pragma once

#include "picture/BmpRowReader.h"
#include "platform/ByteSource.h"
#include "platform/Colour.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace quiltor::cli {

// A picture as the converter reads it: the rows of a bitmap, straight from its file where the
// format allows, or the size of an icon or a metafile, which have no pixels to convert.
class PictureRows {
public:
    // The picture at path, of the kind its extension names, or the bitmap on standard input
    // for "-". Raises as the picture loader does.
    explicit PictureRows(const std::string& path);
    ~PictureRows();
    PictureRows(const PictureRows&) = delete;
    PictureRows& operator=(const PictureRows&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The colours of row y from column firstColumn on, as many as out holds. Raises "Can only
    // modify an image if it contains a bitmap" for an icon or a metafile.
    void ReadRow(int y, int firstColumn, std::span<Colour> out);

private:
    std::unique_ptr<ByteSource> source_;
    std::optional<BitmapRows> bitmap_;
    int width_ = 0;
    int height_ = 0;
};

// The size of the icon in bytes, read by the icon library that lies beside the program, loaded
// only now. Raises "Icon image is not valid" for what is not one.
std::pair<int, int> IconSize(const std::string& bytes);

} // namespace quiltor::cli
