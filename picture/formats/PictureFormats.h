#pragma once

#include "picture/PictureFile.h"
#include "picture/formats/DecodedRows.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace quiltor {

enum class PictureFormat { Bmp, Png, Jpeg, Gif, Webp, Avif, Heic, Tiff, Jxl, Icon, Metafile };

// A reader of a format decoded through its library: the picture's header read, its rows to come,
// composited over the background; more than maxPixels pixels refused before any is read.
using RowsOpener = std::unique_ptr<DecodedRows> (*)(SourceInput& input, Colour background,
                                                    std::uint64_t maxPixels);

// What both programs know of a format of picture file.
struct PictureFormatEntry {
    PictureFormat format;
    // The extensions that name it, lower case, without the dot.
    std::span<const std::string_view> extensions;
    // Whether a file's first bytes, up to kSignatureSize of them, are this format's.
    bool (*signature)(std::span<const std::byte> start);
    // What the picture is once open.
    PictureKind kind;
    // The format's reader, for formats read through a library; null for bitmap files, icons and
    // metafiles, which the picture layer opens by their kind.
    RowsOpener openRows;
    // What a file of the format that its reader refuses is told.
    std::string_view refused;
    // Whether decoding on a second thread while the page is written pays (bench/decode-ahead):
    // for PNG and JPEG, whose rows take long to decode; not for GIF, whose rows are quick, nor
    // WebP, which the library decodes whole when it is opened.
    bool decodesAhead;
};

// Every extension as a file dialog's pattern, in the table's order (bitmaps, icons and
// metafiles first, then the formats read through a library): "*.bmp;*.ico;...".
std::string AllPicturePatterns();
const PictureFormatEntry& EntryOf(PictureFormat format);

// The most first bytes a signature test reads: an enhanced metafile's header.
inline constexpr std::size_t kSignatureSize = kMetafileSignatureSize;

// The format whose signature the bytes start with, or null.
const PictureFormatEntry* FormatOfBytes(std::span<const std::byte> start);
// Raises "PDF documents are not read" and the like where the bytes start as a format that
// neither program reads (JPEG 2000, PSD, PDF, SVG).
void RefuseUnreadFormat(std::span<const std::byte> start);
// The format a path's extension names, in any case; "Unknown picture file extension (.%s)" for
// another. The window opens files by this rule.
const PictureFormatEntry& FormatOfPath(const std::string& path);
// The format of a file's first bytes; where they match none, the refusal of a format not read,
// or the one its extension names, as FormatOfPath. The converter opens files by this rule.
const PictureFormatEntry& FormatOfFile(const std::string& path, ByteSource& source);

} // namespace quiltor
