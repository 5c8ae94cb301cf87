#include "cli/PictureRows.h"

#include "platform/BitmapDecoder.h"
#include "platform/BitmapStream.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/PictureFile.h"

#include <cerrno>
#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

namespace quiltor::cli {

namespace {

using IconSizeFunction = int (*)(const char*, std::size_t, int*, int*);

IconSizeFunction LoadIconReader() {
    static IconSizeFunction function = [] {
        const std::filesystem::path library =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libquiltor_icons.so";
        void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            throw Error(messages::CannotOpenFile(library.string()));
        }
        return reinterpret_cast<IconSizeFunction>(::dlsym(handle, "quiltor_icon_size"));
    }();
    return function;
}

} // namespace

std::pair<int, int> IconSize(const std::string& bytes) {
    const IconSizeFunction iconSize = LoadIconReader();
    int width = 0;
    int height = 0;
    if (iconSize == nullptr || iconSize(bytes.data(), bytes.size(), &width, &height) == 0) {
        throw Error(std::string(messages::kIconNotValid));
    }
    return {width, height};
}

PictureRows::PictureRows(const std::string& path) {
    PictureKind kind = PictureKind::Bitmap;
    if (path == "-") {
        source_ = OpenBitmapStream(STDIN_FILENO, kMaxBitmapPixels);
    } else {
        kind = PictureKindOf(path);
        source_ = std::make_unique<FileSource>(path);
    }
    switch (kind) {
    case PictureKind::Bitmap:
        bitmap_.emplace(*source_, kMaxBitmapPixels);
        width_ = bitmap_->Width();
        height_ = bitmap_->Height();
        break;
    case PictureKind::Icon:
        std::tie(width_, height_) = IconSize(IconFileBytes(*source_));
        break;
    case PictureKind::Metafile:
        std::tie(width_, height_) = MetafileSize(*source_);
        break;
    }
}

PictureRows::~PictureRows() = default;

void PictureRows::ReadRow(int y, int firstColumn, std::span<Colour> out) {
    if (!bitmap_) {
        throw Error(std::string(messages::kNotABitmap));
    }
    bitmap_->ReadRow(y, firstColumn, out);
}

} // namespace quiltor::cli
