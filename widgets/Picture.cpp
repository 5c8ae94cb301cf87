/*
 * Loads pictures in the format their file's extension stands for and turns their pixels into
 * images for drawing and for previews. A format with a read function of its own is decoded row by
 * row; the others go through OpenPicture, which ends in one of Picture's three factories. The
 * Picture made this way then answers ReadRow, DisplayPart and Thumbnail according to its kind.
 * LoadThumbnail samples decoded rows as they arrive and builds no Picture for those formats.
 * Failures leave as exceptions, so a caller gets a complete picture or none.
 */
#include "widgets/Picture.h"

#include "picture/PictureFile.h"
#include "picture/formats/PictureFormats.h"
#include "picture/formats/ReadAheadRows.h"
#include "picture/icons/IconReader.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quiltor {

namespace {

// Rows of colours are read straight into a QImage's lines and turned into QRgb where they lie.
static_assert(sizeof(Colour) == sizeof(QRgb) && alignof(Colour) == alignof(QRgb));

QRgb ToQRgb(Colour c) {
    // A Colour has red in its lowest byte and blue in its third, a QRgb the other way round, so
    // the two swap while green stays: 0x00332211 becomes 0xFF112233. The top byte of the Colour is
    // dropped and alpha is set to opaque.
    return 0xFF000000u | (c & 0x0000FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
}

} // namespace

Picture Picture::FromBitmap(PixelBuffer pixels) {
    Picture picture;
    // The size is taken before the move, after which pixels may no longer tell it.
    picture.width_ = pixels.Width();
    picture.height_ = pixels.Height();
    picture.pixels_ = std::move(pixels);
    return picture;
}

Picture Picture::FromIcon(QImage image) {
    Picture picture;
    picture.kind_ = PictureKind::Icon;
    picture.width_ = image.width();
    picture.height_ = image.height();
    picture.icon_ = std::move(image);
    return picture;
}

Picture Picture::FromMetafile(int width, int height) {
    Picture picture;
    picture.kind_ = PictureKind::Metafile;
    picture.width_ = width;
    picture.height_ = height;
    return picture;
}

void Picture::ReadRow(int y, int firstColumn, std::span<Colour> out) const {
    // An icon or a metafile leaves pixels_ as constructed, with no rows to read, so the kind is
    // checked first.
    if (kind_ != PictureKind::Bitmap) {
        throw Error(std::string(messages::kNotABitmap));
    }
    pixels_.ReadRow(y, firstColumn, out);
}

QImage Picture::DisplayPart(const QRect& part) const {
    const QRect visible = part.intersected(QRect(0, 0, width_, height_));
    switch (kind_) {
    case PictureKind::Icon:
        return icon_.copy(visible);
    case PictureKind::Metafile: {
        // The format needs an alpha channel: filled with transparent, the blank area lets what
        // lies beneath show when it is drawn.
        QImage blank(visible.size(), QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    case PictureKind::Bitmap:
        break;
    }
    QImage image(visible.size(), QImage::Format_RGB32);
    // An empty part, or one too large to allocate, gives a null image, which has no lines to write
    // to.
    if (image.isNull()) {
        return image;
    }
    const auto columns = static_cast<std::size_t>(visible.width());
    for (int y = 0; y < visible.height(); ++y) {
        // Colours have the same size as QRgb, so each row is read straight into the image and
        // turned into QRgb where it lies.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        pixels_.ReadRow(visible.y() + y, visible.x(),
                        std::span(reinterpret_cast<Colour*>(line), columns));
        std::transform(line, line + columns, line, [](Colour c) { return ToQRgb(c); });
    }
    return image;
}

namespace {

// A picture's size scaled down to fit box, never up, no side below one pixel.
QSize FittedSize(const QSize& picture, const QSize& box) {
    if (picture.width() > box.width() || picture.height() > box.height()) {
        // A picture of 4000 x 1000 in a box of 200 x 200 becomes 200 x 50. One of 10000 x 10 in
        // 100 x 100 would come out 0 high, hence the lower bound of one pixel.
        return picture.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    return picture;
}

} // namespace

QImage Picture::Thumbnail(const QSize& box) const {
    if (width_ == 0 || height_ == 0) {
        return {};
    }
    const QSize size = FittedSize(QSize(width_, height_), box);
    if (kind_ != PictureKind::Bitmap) {
        return DisplayPart(QRect(0, 0, width_, height_))
            .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Only the pixels sampled are read: a row may hold hundreds of millions.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const int row = static_cast<int>(std::int64_t{y} * height_ / size.height());
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            Colour pixel = 0;
            pixels_.ReadRow(row, static_cast<int>(std::int64_t{x} * width_ / size.width()),
                            std::span(&pixel, 1));
            line[x] = ToQRgb(pixel);
        }
    }
    return image;
}

namespace {

// Transparent pixels show over white, as on a blank page.
constexpr Colour kUnderTransparent = 0xFFFFFF;

// A picture of a format read through a library, decoded whole.
Picture LoadDecodedPicture(const PictureFormatEntry& format, ByteSource& source) {
    SourceInput input(source);
    // rows is given input, so it is declared after it and destroyed before it.
    const auto rows = OpenDecodedRows(format, input, kUnderTransparent, kMaxBitmapPixels);
    PixelBuffer pixels(rows->Width(), rows->Height(), false);
    pixels.WillBeFilled();
    for (int y = 0; y < pixels.Height(); ++y) {
        const std::span<const Colour> row = rows->NextRow();
        std::copy(row.begin(), row.end(), pixels.ColourRow(y));
    }
    return Picture::FromBitmap(std::move(pixels));
}

Picture LoadPictureOfFormat(const PictureFormatEntry& format, ByteSource& source) {
    if (format.read != nullptr) {
        return LoadDecodedPicture(format, source);
    }
    // Only the function matching format.kind supplies the result; a metafile's hands over nothing
    // but its size.
    return OpenPicture<Picture>(
        format.kind, source,
        {.bitmap = [](ByteSource& bitmap) { return Picture::FromBitmap(DecodeBitmap(bitmap)); },
         .icon = [](const std::string& bytes) { return Picture::FromIcon(ReadIcon(bytes)); },
         .metafile = [](int width, int height) { return Picture::FromMetafile(width, height); }});
}

} // namespace

Picture LoadPicture(const std::string& path) {
    FormatOfExtension(path); // an extension the window does not know is told before the file
    FileSource source(path);
    return LoadPicture(path, source);
}

Picture LoadPicture(const std::string& path, ByteSource& source) {
    return LoadPictureOfFormat(FormatOf(FormatRule::Extension, path, source), source);
}

PictureThumbnail LoadThumbnail(const std::string& path, ByteSource& source, const QSize& box) {
    const PictureFormatEntry& format = FormatOf(FormatRule::Extension, path, source);
    if (format.read == nullptr) {
        const Picture picture = LoadPictureOfFormat(format, source);
        return {picture.Thumbnail(box), QSize(picture.Width(), picture.Height())};
    }
    SourceInput input(source);
    const auto rows = OpenDecodedRows(format, input, kUnderTransparent, kMaxBitmapPixels);
    const QSize size(rows->Width(), rows->Height());
    // Without this, a side of zero would reach the divisions below.
    if (size.isEmpty()) {
        return {QImage(), size};
    }
    const QSize fitted = FittedSize(size, box);
    QImage thumbnail(fitted, QImage::Format_RGB32);
    // Rows come only in order, so one pass must meet every sampled row. With 10 rows shown in 4,
    // rows 0, 2, 5 and 7 are kept, the others up to 7 are decoded and passed over, and 8 and 9 are
    // never asked for. This relies on FittedSize never enlarging: the wanted rows then strictly
    // increase, and none is needed twice.
    for (int y = 0, shown = 0; y < size.height() && shown < fitted.height(); ++y) {
        const std::span<const Colour> row = rows->NextRow();
        if (static_cast<int>(std::int64_t{shown} * size.height() / fitted.height()) != y) {
            continue;
        }
        auto* line = reinterpret_cast<QRgb*>(thumbnail.scanLine(shown++));
        for (int x = 0; x < fitted.width(); ++x) {
            line[x] = ToQRgb(
                row[static_cast<std::size_t>(std::int64_t{x} * size.width() / fitted.width())]);
        }
    }
    return {thumbnail, size};
}

} // namespace quiltor
