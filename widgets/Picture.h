#pragma once

#include "picture/BitmapDecoder.h"
#include "picture/PictureFile.h"

#include <QImage>
#include <span>
#include <string>

namespace quiltor {

// What the image control holds: a bitmap with its pixels, an icon decoded for display only, or
// a metafile of which only the size is known. Only a bitmap has pixels for the table writers.
class Picture {
public:
    Picture() = default; // an empty bitmap of 0 x 0 pixels
    static Picture FromBitmap(PixelBuffer pixels);
    static Picture FromIcon(QImage image);
    static Picture FromMetafile(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // The colours of row y from column firstColumn on, as many as out holds; raises "Can only
    // modify an image if it contains a bitmap" for an icon or a metafile.
    void ReadRow(int y, int firstColumn, std::span<Colour> out) const;
    void ReadRow(int y, std::span<Colour> out) const { ReadRow(y, 0, out); }

    // What the image control draws in the rectangle part of the picture (clipped to it): the
    // bitmap's pixels, the icon, or a blank area for a metafile. Only that part is converted, so
    // showing a huge picture costs memory for what is on screen, not a second copy of it.
    QImage DisplayPart(const QRect& part) const;

    // The whole picture scaled down to fit box (never up), sampling pixels, for a preview.
    QImage Thumbnail(const QSize& box) const;

private:
    PictureKind kind_ = PictureKind::Bitmap;
    int width_ = 0;
    int height_ = 0;
    PixelBuffer pixels_;
    QImage icon_;
};

// Loads a picture as the image control's loader does: the kind by the extension (bmp, ico, wmf,
// emf; png, jpg, jpeg, jpe, gif, webp, decoded whole over white; in any case), anything else
// refused with "Unknown picture file extension (.%s)". Raises quiltor::Error with the loader's
// or the format library's messages; the caller's picture is untouched then.
Picture LoadPicture(const std::string& path);

// The same with the bytes taken from source; path still decides the kind.
Picture LoadPicture(const std::string& path, ByteSource& source);

// A picture's size and its thumbnail, scaled down to fit box (never up), for a preview: a
// picture of a format read through a library is sampled as its rows are decoded, never held
// whole. Raises as LoadPicture does.
struct PictureThumbnail {
    QImage thumbnail;
    QSize size;
};
PictureThumbnail LoadThumbnail(const std::string& path, ByteSource& source, const QSize& box);

} // namespace quiltor
