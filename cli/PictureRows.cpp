#include "cli/PictureRows.h"

#include "picture/BitmapDecoder.h"
#include "picture/BitmapStream.h"
#include "picture/PictureFile.h"
#include "picture/formats/PictureFormats.h"
#include "picture/icons/IconReaderAbi.h"
#include "platform/Error.h"
#include "platform/LoadedLibrary.h"
#include "platform/Messages.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace quiltor::cli {

namespace {

// The icon library that lies beside the program, in its folder relative to the program.
std::string IconLibrary() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / QUILTOR_ICONS_FROM_BIN /
            "libquiltor_icons.so")
        .lexically_normal()
        .string();
}

// The icon reader, loaded the first time an icon is met: "Cannot load the icon reader" with the
// loader's reason when it cannot be (missing, broken, or no descriptor left), and tried again at
// the next icon.
struct IconReader final : LoadedLibrary {
    IconReader() : LoadedLibrary(IconLibrary(), messages::kIconReaderNotLoaded) {}

    QUILTOR_LOADED_FUNCTION(quiltor_icon_size);
};

} // namespace

std::pair<int, int> IconSize(const std::string& bytes) {
    const auto iconSize = LoadedOnce<IconReader>().quiltor_icon_size;
    int width = 0;
    int height = 0;
    char reason[512] = {};
    switch (iconSize(bytes.data(), bytes.size(), &width, &height, reason, sizeof reason)) {
    case 1:
        return {width, height};
    case 0:
        throw Error::Because(std::string(messages::kIconNotValid), reason);
    default:
        throw Error::Because(std::string(messages::kIconReaderNotLoaded), reason);
    }
}

PictureRows::PictureRows(const std::string& path, Colour background) : background_(background) {
    if (path == "-") {
        OpenStandardInput();
        return;
    }
    source_ = std::make_unique<FileSource>(path);
    Open(FormatOf(FormatRule::FirstBytes, path, *source_));
}

PictureRows::~PictureRows() {
    // A decoder waiting on a stalled pipe stops, so that it can be joined.
    if (stream_ != nullptr) {
        stream_->Cancel();
    }
}

void PictureRows::OpenStandardInput() {
    DescriptorSource opened = OpenDescriptor(STDIN_FILENO);
    SpooledSource* stream = opened.stream;
    stream_ = stream;
    source_ = std::move(opened.source);
    if (stream != nullptr) {
        stream->ReadUpTo(kSignatureSize);
    }
    // An empty bitmap file is a picture without pixels; empty input is a mistake, such as a
    // command before the pipe that failed.
    if (source_->Size() == 0) {
        throw Error(std::string(messages::kNoPictureOnInput));
    }
    const PictureFormatEntry* format = &FormatOf(FormatRule::Input, "-", *source_);
    // Bitmaps and icons are opened as files are, from the bytes they need; a metafile's size
    // lies in the bytes read already.
    if (stream != nullptr && format->kind == PictureKind::Bitmap && format->read == nullptr) {
        ReadBitmapFromStream(*stream, kMaxBitmapPixels);
    } else if (stream != nullptr && format->kind == PictureKind::Icon) {
        stream->ReadUpTo(kMaxIconFile + 1);
    }
    Open(*format);
}

void PictureRows::Open(const PictureFormatEntry& format) {
    if (format.read != nullptr) {
        input_.emplace(*source_, stream_);
        decoded_ = OpenDecodedRows(format, *input_, background_, kMaxBitmapPixels);
        width_ = decoded_->Width();
        height_ = decoded_->Height();
        return;
    }
    using Size = std::pair<int, int>;
    std::tie(width_, height_) =
        OpenPicture<Size>(format.kind, *source_,
                          {.bitmap =
                               [this](ByteSource& bitmap) {
                                   bitmap_.emplace(bitmap, kMaxBitmapPixels);
                                   return Size(bitmap_->Width(), bitmap_->Height());
                               },
                           .icon = [](const std::string& bytes) { return IconSize(bytes); },
                           .metafile = [](int width, int height) { return Size(width, height); }});
}

void PictureRows::ReadRow(int y, int firstColumn, std::span<Colour> out) {
    if (decoded_) {
        ReadDecodedRow(y, firstColumn, out);
        return;
    }
    if (!bitmap_) {
        throw Error(std::string(messages::kNotABitmap));
    }
    bitmap_->ReadRow(y, firstColumn, out);
}

void PictureRows::ReadDecodedRow(int y, int firstColumn, std::span<Colour> out) {
    if (y < rowY_) {
        throw Error(std::string(messages::kStreamRead)); // the rows come once, from the top
    }
    while (rowY_ < y) {
        row_ = decoded_->NextRow();
        ++rowY_;
    }
    std::copy_n(row_.begin() + firstColumn, out.size(), out.begin());
}

} // namespace quiltor::cli
