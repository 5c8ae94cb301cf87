#include "picture/formats/DecodedRows.h"

#include "picture/formats/FormatRows.h"
#include "picture/formats/ReadAheadRows.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace quiltor {

std::optional<ImageFormat> ImageFormatOfPath(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png") {
        return ImageFormat::Png;
    }
    if (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe") {
        return ImageFormat::Jpeg;
    }
    if (extension == ".gif") {
        return ImageFormat::Gif;
    }
    if (extension == ".webp") {
        return ImageFormat::Webp;
    }
    return std::nullopt;
}

std::optional<ImageFormat> ImageFormatOfBytes(std::span<const std::byte> start) {
    const auto startsWith = [start](std::size_t at, std::string_view signature) {
        return start.size() >= at + signature.size() &&
               std::memcmp(start.data() + at, signature.data(), signature.size()) == 0;
    };
    if (startsWith(0, "\x89PNG\r\n\x1a\n")) {
        return ImageFormat::Png;
    }
    if (startsWith(0, "\xFF\xD8\xFF")) {
        return ImageFormat::Jpeg;
    }
    if (startsWith(0, "GIF87a") || startsWith(0, "GIF89a")) {
        return ImageFormat::Gif;
    }
    if (startsWith(0, "RIFF") && startsWith(8, "WEBP")) {
        return ImageFormat::Webp;
    }
    return std::nullopt;
}

void BoundInputByPicture(SourceInput& input, std::string_view refused, std::uint64_t width,
                         std::uint64_t height, unsigned bytesPerPixel) {
    input.LimitTo(
        InputAllowance(width * height, bytesPerPixel),
        Error::Because(std::string(refused), messages::MoreDataThanPicture(width, height)));
}

DecodedRows::DecodedRows(std::string_view format, std::uint64_t width, std::uint64_t height,
                         std::uint64_t maxPixels) {
    // Refused before any pixel is read or any memory taken for them.
    if (width > INT_MAX || height > INT_MAX ||
        std::max<std::uint64_t>(width, 1) * std::max<std::uint64_t>(height, 1) > maxPixels) {
        throw Error(messages::PictureTooLarge(format, width, height, maxPixels));
    }
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
}

namespace {

std::string_view Refusal(ImageFormat format) {
    switch (format) {
    case ImageFormat::Png:
        return messages::kPngNotValid;
    case ImageFormat::Jpeg:
        return messages::kJpegNotValid;
    case ImageFormat::Gif:
        return messages::kGifNotValid;
    case ImageFormat::Webp:
        break;
    }
    return messages::kWebpNotValid;
}

std::unique_ptr<DecodedRows> OpenReader(ImageFormat format, SourceInput& input, Colour background,
                                        std::uint64_t maxPixels) {
    // Until a reader knows its picture's size, its headers may take the slack alone.
    input.LimitTo(kInputSlack, Error::Because(std::string(Refusal(format)),
                                              "more than " + std::to_string(kInputSlack >> 20) +
                                                  " MiB before its pixels"));
    switch (format) {
    case ImageFormat::Png:
        return formats::OpenPngRows(input, background, maxPixels);
    case ImageFormat::Jpeg:
        return formats::OpenJpegRows(input, background, maxPixels);
    case ImageFormat::Gif:
        return formats::OpenGifRows(input, background, maxPixels);
    case ImageFormat::Webp:
        break;
    }
    return formats::OpenWebpRows(input, background, maxPixels);
}

} // namespace

std::unique_ptr<ReadAheadRows> OpenDecodedRows(ImageFormat format, SourceInput& input,
                                               Colour background, std::uint64_t maxPixels) {
    return std::make_unique<ReadAheadRows>(OpenReader(format, input, background, maxPixels));
}

namespace formats {

std::size_t CInput::Read(void* context, unsigned char* buffer, std::size_t size) {
    auto& self = *static_cast<CInput*>(context);
    try {
        return self.input_.Read(std::span(reinterpret_cast<std::byte*>(buffer), size));
    } catch (...) {
        self.failure_ = std::current_exception();
        return QUILTOR_INPUT_FAILED;
    }
}

} // namespace formats

} // namespace quiltor
