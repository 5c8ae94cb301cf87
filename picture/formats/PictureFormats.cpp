// The table of formats: for each, the extensions that name it, the test of its first bytes, and
// what opens it.
#include "picture/formats/PictureFormats.h"

#include "picture/formats/Readers.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <initializer_list>

namespace quiltor {

namespace {

// Tells which picture format a file is from its first bytes, its extension or both, and hands back
// that format's entry in one constant table. FormatOf drives it: the rule decides whether the
// extension is looked up first, then the bytes are tested against the table, then against
// signatures that only lead to a refusal, and last comes the rule's own fallback. The signature
// tests go through StartsWith, which checks the length before it compares, so a file shorter than
// a signature fails the test instead of being read past its end. Returned entries are references
// into the table and stay valid while the program runs.
bool StartsWith(std::span<const std::byte> start, std::size_t at, std::string_view signature) {
    return start.size() >= at + signature.size() &&
           std::memcmp(start.data() + at, signature.data(), signature.size()) == 0;
}

bool StartsLikeBmp(std::span<const std::byte> start) {
    return StartsWith(start, 0, "BM");
}
bool StartsLikePng(std::span<const std::byte> start) {
    return StartsWith(start, 0, "\x89PNG\r\n\x1a\n");
}
bool StartsLikeJpeg(std::span<const std::byte> start) {
    // The third byte begins the marker that follows the start-of-image marker FF D8.
    return StartsWith(start, 0, "\xFF\xD8\xFF");
}
bool StartsLikeGif(std::span<const std::byte> start) {
    return StartsWith(start, 0, "GIF87a") || StartsWith(start, 0, "GIF89a");
}
bool StartsLikeWebp(std::span<const std::byte> start) {
    // Bytes 4 to 7 hold the RIFF chunk's size, which differs from file to file, so they are
    // skipped. A start of 10 bytes fails here, since 8 + 4 = 12 are needed.
    return StartsWith(start, 0, "RIFF") && StartsWith(start, 8, "WEBP");
}

// An ISO media file (AVIF, HEIC) whose major brand is one of these.
bool HasBrand(std::span<const std::byte> start, std::initializer_list<std::string_view> brands) {
    // Bytes 0 to 3 are the box's size and are not tested; the box type stands at 4 and the major
    // brand at 8. The compatible brands that follow are not looked at.
    return StartsWith(start, 4, "ftyp") &&
           std::ranges::any_of(
               brands, [start](std::string_view brand) { return StartsWith(start, 8, brand); });
}
bool StartsLikeAvif(std::span<const std::byte> start) {
    return HasBrand(start, {"avif", "avis"});
}
bool StartsLikeTiff(std::span<const std::byte> start) {
    // The lengths are spelt out because the signatures contain zero bytes: taken as a plain C
    // string, "MM\0*" would end after "MM" and match far more files. II and MM give the byte
    // order; * marks classic TIFF and + BigTIFF.
    return StartsWith(start, 0, std::string_view("II*\0", 4)) ||
           StartsWith(start, 0, std::string_view("MM\0*", 4)) ||
           StartsWith(start, 0, std::string_view("II+\0", 4)) ||
           StartsWith(start, 0, std::string_view("MM\0+", 4));
}
bool StartsLikeJxl(std::span<const std::byte> start) {
    // Either a bare codestream or the container's 12-byte signature box. Without its explicit
    // length the second would end at its leading zero and, being empty, match every file.
    return StartsWith(start, 0, "\xFF\x0A") ||
           StartsWith(start, 0, std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12));
}
bool StartsLikeHeic(std::span<const std::byte> start) {
    return HasBrand(start, {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"});
}

// Extensions must be lower case here, because FormatOfExtension lowers only the path's side before
// comparing.
constexpr std::string_view kBmp[] = {"bmp"};
constexpr std::string_view kPng[] = {"png"};
constexpr std::string_view kJpeg[] = {"jpg", "jpeg", "jpe"};
constexpr std::string_view kGif[] = {"gif"};
constexpr std::string_view kWebp[] = {"webp"};
constexpr std::string_view kAvif[] = {"avif"};
constexpr std::string_view kHeic[] = {"heic", "heif", "hif"};
constexpr std::string_view kTiff[] = {"tif", "tiff"};
constexpr std::string_view kJxl[] = {"jxl"};
constexpr std::string_view kIcon[] = {"ico"};
constexpr std::string_view kMetafile[] = {"wmf", "emf"};

// Order counts: FormatOfBytes takes the first entry whose test passes, and AllPicturePatterns
// lists extensions in this order. An entry with a null reader must not reach OpenDecodedRows,
// which calls the reader without checking it.
const std::array kFormats{
    PictureFormatEntry{PictureFormat::Bmp, "Bitmap", kBmp, StartsLikeBmp, PictureKind::Bitmap,
                       nullptr, messages::kBitmapNotValid, 0, false},
    PictureFormatEntry{PictureFormat::Icon, "Icon", kIcon, StartsLikeIcon, PictureKind::Icon,
                       nullptr, messages::kIconNotValid, 0, false},
    PictureFormatEntry{PictureFormat::Metafile, "Metafile", kMetafile, StartsLikeMetafile,
                       PictureKind::Metafile, nullptr, messages::kMetafileNotValid, 0, false},
    PictureFormatEntry{PictureFormat::Png, "PNG", kPng, StartsLikePng, PictureKind::Bitmap,
                       formats::ReadPng, messages::kPngNotValid, formats::kPngBytesPerPixel, true},
    PictureFormatEntry{PictureFormat::Jpeg, "JPEG", kJpeg, StartsLikeJpeg, PictureKind::Bitmap,
                       formats::ReadJpeg, messages::kJpegNotValid, formats::kJpegBytesPerPixel,
                       true},
    PictureFormatEntry{PictureFormat::Gif, "GIF", kGif, StartsLikeGif, PictureKind::Bitmap,
                       formats::ReadGif, messages::kGifNotValid, formats::kGifBytesPerPixel, false},
    PictureFormatEntry{PictureFormat::Webp, "WebP", kWebp, StartsLikeWebp, PictureKind::Bitmap,
                       formats::ReadWebp, messages::kWebpNotValid, formats::kWebpBytesPerPixel,
                       false},
    PictureFormatEntry{PictureFormat::Avif, "AVIF", kAvif, StartsLikeAvif, PictureKind::Bitmap,
                       formats::ReadAvif, messages::kAvifNotValid, formats::kHeifBytesPerPixel,
                       false},
    PictureFormatEntry{PictureFormat::Heic, "HEIC", kHeic, StartsLikeHeic, PictureKind::Bitmap,
                       formats::ReadHeic, messages::kHeicNotValid, formats::kHeifBytesPerPixel,
                       false},
    PictureFormatEntry{PictureFormat::Tiff, "TIFF", kTiff, StartsLikeTiff, PictureKind::Bitmap,
                       formats::ReadTiff, messages::kTiffNotValid, formats::kTiffBytesPerPixel,
                       false},
    PictureFormatEntry{PictureFormat::Jxl, "JPEG XL", kJxl, StartsLikeJxl, PictureKind::Bitmap,
                       formats::ReadJxl, messages::kJxlNotValid, formats::kJxlBytesPerPixel, false},
};

// Formats known by their first bytes that neither program reads: a file of one is refused with
// the format's name, not taken for a damaged bitmap or refused for its extension.
struct UnreadFormat {
    std::string_view refusal;
    bool (*signature)(std::span<const std::byte> start);
};

const UnreadFormat kUnreadFormats[] = {
    {"JPEG 2000 pictures are not read",
     [](std::span<const std::byte> start) {
         return StartsWith(start, 0, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)) ||
                StartsWith(start, 0, "\xFF\x4F\xFF\x51");
     }},
    {"Photoshop (PSD) pictures are not read",
     [](std::span<const std::byte> start) { return StartsWith(start, 0, "8BPS"); }},
    {"PDF documents are not read",
     [](std::span<const std::byte> start) { return StartsWith(start, 0, "%PDF-"); }},
    {"SVG drawings are not read",
     [](std::span<const std::byte> start) {
         // The view covers only the bytes FormatOf read, at most kSignatureSize, so the search for
         // "<svg" ends there. An XML file without that tag in them is not refused here.
         const std::string_view text(reinterpret_cast<const char*>(start.data()), start.size());
         return text.starts_with("<svg") ||
                (text.starts_with("<?xml") && text.find("<svg") != std::string_view::npos);
     }},
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

std::string AllPicturePatterns() {
    std::string patterns;
    for (const auto& entry : kFormats) {
        for (const std::string_view extension : entry.extensions) {
            // The first extension gets "*." and each later one ";*.", so bmp then ico gives
            // "*.bmp;*.ico" with no stray separator.
            patterns += (patterns.empty() ? "*." : ";*.") + std::string(extension);
        }
    }
    return patterns;
}

// The result of the search is dereferenced unchecked, so each PictureFormat value needs an entry
// in kFormats; add one along with any new value.
const PictureFormatEntry& EntryOf(PictureFormat format) {
    return *std::find_if(kFormats.begin(), kFormats.end(),
                         [format](const auto& entry) { return entry.format == format; });
}

namespace {

// The format whose signature the bytes start with, or null.
const PictureFormatEntry* FormatOfBytes(std::span<const std::byte> start) {
    const auto found = std::find_if(kFormats.begin(), kFormats.end(),
                                    [start](const auto& entry) { return entry.signature(start); });
    return found != kFormats.end() ? &*found : nullptr;
}

// Raises "PDF documents are not read" and the like where the bytes start as a format that
// neither program reads.
void RefuseUnreadFormat(std::span<const std::byte> start) {
    for (const UnreadFormat& format : kUnreadFormats) {
        if (format.signature(start)) {
            throw Error(std::string(format.refusal));
        }
    }
}

} // namespace

const PictureFormatEntry& FormatOfExtension(const std::string& path) {
    const std::string_view dotted = ExtractFileExt(path);
    // The empty case is kept apart because substr(1) on an empty view throws std::out_of_range. A
    // path without an extension then ends in the unknown-extension error below.
    const std::string_view extension = dotted.empty() ? dotted : dotted.substr(1);
    const std::string lower = Lower(extension);
    for (const auto& entry : kFormats) {
        if (std::ranges::find(entry.extensions, lower) != entry.extensions.end()) {
            return entry;
        }
    }
    throw Error(messages::UnknownExtension(extension));
}

const PictureFormatEntry& FormatOf(FormatRule rule, const std::string& path, ByteSource& source) {
    const PictureFormatEntry* named = nullptr;
    if (rule == FormatRule::Extension) {
        named = &FormatOfExtension(path);
        // Bitmaps, icons and metafiles are settled by extension alone, before any byte is read:
        // under this rule a PNG named photo.bmp is still returned as a bitmap.
        if (named->read == nullptr) {
            return *named;
        }
    }
    std::array<std::byte, kSignatureSize> bytes{};
    // Cut to the count ReadAt returns, so that the zeros filling the rest of the array are not
    // tested as if they came from the file.
    const auto start = std::span(bytes).first(source.ReadAt(0, bytes));
    if (const auto* shown = FormatOfBytes(start)) {
        return *shown;
    }
    // Comes before the fallbacks, so a PDF named photo.jpg is refused as a PDF rather than handed
    // to the JPEG reader.
    RefuseUnreadFormat(start);
    switch (rule) {
    case FormatRule::Extension:
        // Set by now, since this rule looked the extension up above. Its reader gets the file
        // although the bytes matched nothing.
        return *named;
    case FormatRule::FirstBytes:
        return FormatOfExtension(path);
    case FormatRule::Input:
        break;
    }
    return EntryOf(PictureFormat::Bmp);
}

} // namespace quiltor
