#pragma once

#include "picture/PictureFile.h"
#include "picture/stage/StoredPicture.h"
#include "platform/SourceInput.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace quiltor {

enum class PictureFormat { Bmp, Png, Jpeg, Gif, Webp, Avif, Heic, Tiff, Jxl, Icon, Metafile };

// A reader of a format read through its library: its header read from the input, its pixels to
// come once their number is allowed. maxPixels bounds what it reads before it knows its size.
using PictureReader = std::unique_ptr<StoredPicture> (*)(SourceInput& input,
                                                         std::uint64_t maxPixels);

// What both programs know of a format of picture file.
struct PictureFormatEntry {
    PictureFormat format;
    // The format's name in messages: "PNG image is too large".
    std::string_view name;
    // The extensions that name it, lower case, without the dot.
    std::span<const std::string_view> extensions;
    // Whether a file's first bytes, up to kSignatureSize of them, are this format's.
    bool (*signature)(std::span<const std::byte> start);
    // What the picture is once open.
    PictureKind kind;
    // The format's reader, for formats read through a library; null for bitmap files, icons and
    // metafiles, which the picture layer opens by their kind.
    PictureReader read;
    // What a file of the format that its reader refuses is told.
    std::string_view refused;
    // The most bytes of file a pixel can take, besides the headers' slack: what the input may
    // hold for a picture of its size.
    unsigned bytesPerPixel;
    // Whether decoding on a second thread while the page is written pays (bench/decode-ahead):
    // for PNG and JPEG, whose rows take long to decode; not for GIF, whose rows are quick, nor
    // the formats whose libraries decode the picture whole before the first row.
    bool decodesAhead;
};

// Every extension as a file dialog's pattern, in the table's order (bitmaps, icons and
// metafiles first, then the formats read through a library): "*.bmp;*.ico;...".
std::string AllPicturePatterns();
const PictureFormatEntry& EntryOf(PictureFormat format);

// The most first bytes a signature test reads: an enhanced metafile's header.
inline constexpr std::size_t kSignatureSize = kMetafileSignatureSize;

// How a program tells the format of a file.
enum class FormatRule {
    // The converter's: the file's first bytes; where they show none, the refusal of a format
    // neither program reads ("PDF documents are not read"), else the format the extension names.
    FirstBytes,
    // The window's, as it has always opened files: the extension, in any case, and "Unknown
    // picture file extension (.%s)" for another; where it names a format read through a library,
    // the first bytes decide as in the converter, so that a PNG saved as photo.jpg opens in both.
    Extension,
    // Standard input's, which has no name: the first bytes, a bitmap where they show none.
    Input,
};

// The format of the file at path (any name for standard input) whose bytes source holds, by the
// rule. Raises the refusals the rule names.
const PictureFormatEntry& FormatOf(FormatRule rule, const std::string& path, ByteSource& source);
// The format a path's extension names, in any case; "Unknown picture file extension (.%s)" for
// another: the part of the window's rule that it asks before it opens the file.
const PictureFormatEntry& FormatOfExtension(const std::string& path);

} // namespace quiltor
