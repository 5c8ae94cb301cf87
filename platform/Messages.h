#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The program's own message texts, in one place so that each is written exactly once.
namespace quiltor::messages {

inline constexpr std::string_view kNotABitmap = "Can only modify an image if it contains a bitmap";
inline constexpr std::string_view kLineInsertion = "RichEdit line insertion error";
inline constexpr std::string_view kBitmapNotValid = "Bitmap image is not valid";
inline constexpr std::string_view kStreamRead = "Stream read error";
inline constexpr std::string_view kIconNotValid = "Icon image is not valid";
inline constexpr std::string_view kIconReaderNotLoaded = "Cannot load the icon reader";
inline constexpr std::string_view kResamplerNotLoaded = "Cannot load the resampler";
inline constexpr std::string_view kQuantizerNotLoaded = "Cannot load the colour quantizer";
inline constexpr std::string_view kMetafileNotValid = "Metafile is not valid";
inline constexpr std::string_view kLoadStream = "Failed to Load Stream";
inline constexpr std::string_view kSaveStream = "Failed to Save Stream";
inline constexpr std::string_view kUnknownFailure = "An unexpected failure occurred";
// The table pane ran out of memory while lines were added, and could only start again empty.
inline constexpr std::string_view kPaneEmptied = "Out of memory: the text pane was emptied";
// The converter was asked to read a picture from standard input, and it was empty.
inline constexpr std::string_view kNoPictureOnInput = "no picture on standard input";
// The converter's readers of other formats refused a picture; the library's reason follows.
inline constexpr std::string_view kPngNotValid = "PNG image is not valid";
inline constexpr std::string_view kJpegNotValid = "JPEG image is not valid";
inline constexpr std::string_view kGifNotValid = "GIF image is not valid";
inline constexpr std::string_view kWebpNotValid = "WebP image is not valid";
inline constexpr std::string_view kAvifNotValid = "AVIF image is not valid";
inline constexpr std::string_view kHeicNotValid = "HEIC image is not valid";
inline constexpr std::string_view kTiffNotValid = "TIFF image is not valid";
inline constexpr std::string_view kJxlNotValid = "JPEG XL image is not valid";

inline std::string CannotOpenFile(std::string_view name) {
    return "Cannot open file " + std::string(name);
}
inline std::string CannotCreateFile(std::string_view name) {
    return "Cannot create file " + std::string(name);
}
inline std::string UnknownExtension(std::string_view extensionWithoutDot) {
    return "Unknown picture file extension (." + std::string(extensionWithoutDot) + ")";
}
// The converter would write a page over one of the pictures it reads, or over the page it wrote
// for another picture of the same run.
inline std::string PageWouldReplacePicture(std::string_view page, std::string_view picture) {
    return "its page " + std::string(page) + " would replace the picture " + std::string(picture);
}
inline std::string PageWouldReplacePage(std::string_view page, std::string_view picture) {
    return "its page " + std::string(page) + " would replace the page of " + std::string(picture);
}
// Why a file that goes on past what its picture can need is refused.
inline std::string MoreDataThanPicture(std::uint64_t width, std::uint64_t height) {
    return "more data than a picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels can need";
}
// A picture of another format than bitmaps larger than the converter reads.
inline std::string PictureTooLarge(std::string_view format, std::uint64_t width,
                                   std::uint64_t height, std::uint64_t maxPixels) {
    return std::string(format) + " image is too large (" + std::to_string(width) + " x " +
           std::to_string(height) + " pixels; at most " + std::to_string(maxPixels) + ")";
}
inline std::string SystemError(int code, std::string_view text) {
    return "Win32 Error.  Code: " + std::to_string(code) + ".\n" + std::string(text);
}

} // namespace quiltor::messages
