/*
 * Loads a bitmap, an icon or a metafile, chosen by the path's extension, and renders parts and
 * thumbnails of it as QImage. Bitmaps stay in their PixelBuffer and are converted row by row on
 * demand, while icons are decoded once into a QImage. Of a metafile only the size is taken from
 * its header, and a transparent area stands for the drawing. The kind_ set at creation decides
 * which way ReadRow, DisplayPart and Thumbnail go.
 */
#include "platform/Picture.h"

#include "platform/Error.h"
#include "platform/LittleEndian.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace quiltor {

namespace {

// Icons and metafiles are small; a larger file is not one.
constexpr std::uint64_t kMaxIconFile = 64u << 20;
// A metafile shown as a blank area: no side larger than a widget may be.
constexpr int kMaxMetafileSide = 16'000'000;

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// A Colour holds red in its lowest byte and QRgb holds blue there, so the two swap places:
// 0x00112233 becomes 0xFF332211. The top byte is set to opaque.
QRgb ToQRgb(Colour c) {
    return 0xFF000000u | (c & 0x0000FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
}

// 0.01 mm, or units per inch, to pixels of a 96 pixels-per-inch screen, rounded.
int ToPixels(std::int64_t length, std::int64_t unitsPerInch) {
    // The sign is dropped, so a box with its edges swapped still gives a positive size.
    const std::int64_t magnitude = length < 0 ? -length : length;
    // Adding half a unit before the division rounds to the nearest pixel: 1000 at 2540 per inch
    // gives (192000 + 2540) / 5080 = 38.
    const std::int64_t pixels = (magnitude * 96 * 2 + unitsPerInch) / (2 * unitsPerInch);
    if (pixels > kMaxMetafileSide) {
        throw Error(std::string(messages::kMetafileNotValid));
    }
    return static_cast<int>(pixels);
}

Picture LoadMetafile(ByteSource& source) {
    std::array<std::byte, 44> head{};
    const std::size_t got = source.ReadAt(0, head);
    using le::I16;
    using le::I32;
    // A placeable Windows metafile: its bounding box in units of which "inch" make an inch.
    if (got >= 22 && I32(&head[0]) == static_cast<std::int32_t>(0x9AC6CDD7)) {
        // Read as unsigned, since a value above 32767 would otherwise turn negative. Zero would
        // divide by zero in ToPixels; such a file falls through to the final error.
        const int inch = static_cast<std::uint16_t>(I16(&head[14]));
        if (inch != 0) {
            return Picture::FromMetafile(ToPixels(I16(&head[10]) - I16(&head[6]), inch),
                                         ToPixels(I16(&head[12]) - I16(&head[8]), inch));
        }
    }
    // An enhanced metafile: its frame in hundredths of a millimetre.
    if (got >= 44 && I32(&head[0]) == 1 && std::memcmp(&head[40], " EMF", 4) == 0) {
        // One side is widened to 64 bits before the subtraction, because the difference of two
        // 32-bit edges can overflow 32 bits.
        return Picture::FromMetafile(ToPixels(std::int64_t{I32(&head[32])} - I32(&head[24]), 2540),
                                     ToPixels(std::int64_t{I32(&head[36])} - I32(&head[28]), 2540));
    }
    throw Error(std::string(messages::kMetafileNotValid));
}

Picture LoadIcon(ByteSource& source) {
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (source.Size() > kMaxIconFile) {
        throw Error(std::string(messages::kIconNotValid));
    }
    QByteArray bytes(static_cast<qsizetype>(source.Size()), Qt::Uninitialized);
    if (source.ReadAt(0, std::as_writable_bytes(std::span(bytes.data(), bytes.size()))) !=
        static_cast<std::size_t>(bytes.size())) {
        throw Error(std::string(messages::kStreamRead));
    }
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ico");
    QImage image = reader.read();
    if (image.isNull()) {
        throw Error(std::string(messages::kIconNotValid));
    }
    return Picture::FromIcon(std::move(image));
}

} // namespace

Picture Picture::FromBitmap(PixelBuffer pixels) {
    Picture picture;
    // The size is copied before the buffer is moved from.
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

void Picture::ReadRow(int y, std::span<Colour> out) const {
    if (kind_ != PictureKind::Bitmap) {
        throw Error(std::string(messages::kNotABitmap));
    }
    pixels_.ReadRow(y, out);
}

QImage Picture::DisplayPart(const QRect& part) const {
    // Clipping to the picture keeps the row and column numbers passed to ReadRow within it: a part
    // from y = -5 with height 10 leaves rows 0 to 4.
    const QRect visible = part.intersected(QRect(0, 0, width_, height_));
    switch (kind_) {
    case PictureKind::Icon:
        return icon_.copy(visible);
    case PictureKind::Metafile: {
        QImage blank(visible.size(), QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    case PictureKind::Bitmap:
        break;
    }
    QImage image(visible.size(), QImage::Format_RGB32);
    // An empty part, or a failed allocation, gives a null image, which has no lines to write to.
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

QImage Picture::Thumbnail(const QSize& box) const {
    if (width_ == 0 || height_ == 0) {
        return {};
    }
    QSize size(width_, height_);
    // Pictures that fit the box keep their size; larger ones shrink in proportion. A thin one
    // could lose a side altogether: 1000 x 2 in a box of 100 x 100 scales to 100 x 0, which
    // expandedTo makes 100 x 1.
    if (size.width() > box.width() || size.height() > box.height()) {
        size = size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    if (kind_ != PictureKind::Bitmap) {
        return DisplayPart(QRect(0, 0, width_, height_))
            .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage image(size, QImage::Format_RGB32);
    std::vector<Colour> row(static_cast<std::size_t>(width_));
    for (int y = 0; y < size.height(); ++y) {
        // Only the source rows that are shown get read, without blending neighbours. From 100 rows
        // to 30, row 29 takes source row 2900 / 30 = 96, so the index stays below height_. The
        // product is formed in 64 bits, as it may not fit an int.
        pixels_.ReadRow(static_cast<int>(std::int64_t{y} * height_ / size.height()), row);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            line[x] =
                ToQRgb(row[static_cast<std::size_t>(std::int64_t{x} * width_ / size.width())]);
        }
    }
    return image;
}

namespace {

// The kind of picture the path's extension names, in lower case; anything else is refused.
std::string PictureKindOf(const std::string& path) {
    const std::string_view ext = ExtractFileExt(path);
    // The dot is dropped. An empty extension is passed on as it is, since substr(1) on it would
    // throw std::out_of_range.
    const std::string kind = Lower(ext.empty() ? ext : ext.substr(1));
    if (kind != "bmp" && kind != "ico" && kind != "wmf" && kind != "emf") {
        throw Error(messages::UnknownExtension(ext.empty() ? ext : ext.substr(1)));
    }
    return kind;
}

Picture LoadPictureOfKind(const std::string& kind, ByteSource& source) {
    if (kind == "bmp") {
        return Picture::FromBitmap(DecodeBitmap(source));
    }
    if (kind == "ico") {
        return LoadIcon(source);
    }
    // Both "wmf" and "emf" come here. The header and not the extension tells the two apart, so one
    // named as the other still loads.
    return LoadMetafile(source);
}

} // namespace

Picture LoadPicture(const std::string& path) {
    // The extension is judged before the file is opened, so an unknown one is reported even when
    // the file does not exist.
    const std::string kind = PictureKindOf(path);
    FileSource source(path);
    return LoadPictureOfKind(kind, source);
}

// The path serves only for its extension here; the bytes come from source.
Picture LoadPicture(const std::string& path, ByteSource& source) {
    return LoadPictureOfKind(PictureKindOf(path), source);
}

} // namespace quiltor
