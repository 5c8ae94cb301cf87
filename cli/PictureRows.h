#pragma once

#include "picture/BmpRowReader.h"
#include "picture/formats/PictureFormats.h"
#include "picture/formats/ReadAheadRows.h"
#include "platform/ByteSource.h"
#include "platform/Colour.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace quiltor::cli {

// A picture as the converter reads it: the rows of a bitmap, straight from its file where the
// format allows; the rows of a PNG, JPEG, GIF or WebP picture as its library decodes them, from
// the top, transparent pixels over the background; or the size of an icon or a metafile, which
// have no pixels to convert.
class PictureRows {
public:
    // The picture at path, of the format its first bytes show, or where they show none, the one
    // its extension names; or the picture on standard input for "-", of the format its first
    // bytes show (a bitmap unless they show another). Raises as the format's reader does.
    PictureRows(const std::string& path, Colour background);
    ~PictureRows();
    PictureRows(const PictureRows&) = delete;
    PictureRows& operator=(const PictureRows&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The colours of row y from column firstColumn on, as many as out holds. Raises "Can only
    // modify an image if it contains a bitmap" for an icon or a metafile. Rows of another format
    // come from the top, each read as often as wanted until a later one is.
    void ReadRow(int y, int firstColumn, std::span<Colour> out);

private:
    void OpenStandardInput();
    void Open(const PictureFormatEntry& format);
    void ReadDecodedRow(int y, int firstColumn, std::span<Colour> out);

    Colour background_;
    std::unique_ptr<ByteSource> source_;
    SpooledSource* stream_ = nullptr; // source_, when it is a pipe
    std::optional<BitmapRows> bitmap_;
    std::optional<SourceInput> input_;
    std::unique_ptr<ReadAheadRows> decoded_;
    std::span<const Colour> row_; // the decoded row in hand, where the reader keeps it
    int rowY_ = -1;
    int width_ = 0;
    int height_ = 0;
};

// The size of the icon in bytes, read by the icon library that lies beside the program, loaded
// only now. Raises "Icon image is not valid" for what is not one.
std::pair<int, int> IconSize(const std::string& bytes);

} // namespace quiltor::cli
